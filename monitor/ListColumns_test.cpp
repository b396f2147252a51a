#include "monitor/ListColumns.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The dialog inserts the columns in table order, so a column's place in the
// table must be its index; the observed list has all six, the trace list
// the first five.
TEST(ListColumnsTest, TableIsInIndexOrderAndSaysWhichListHasEachColumn) {
    std::string observed;
    std::string trace;
    int position = 0;
    for (const ListColumn& column : kListColumns) {
        EXPECT_EQ(column.index, position) << column.heading;
        ++position;
        observed += ColumnIsIn(column, ViewList::Observed) ? '1' : '0';
        trace += ColumnIsIn(column, ViewList::Trace) ? '1' : '0';
    }
    EXPECT_EQ(position, 6);
    EXPECT_EQ(observed, "111111");
    EXPECT_EQ(trace, "111110");
}

} // namespace
