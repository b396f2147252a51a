// The columns of the two lists: the dialog inserts them from this table and
// every row text is written under one of its indexes, so that a column is
// named, placed and sized in one place.
//
//   observed list: Time | ID | Format | Rx/Tx | Data | Remark
//   trace list:    Time | ID | Format | Rx/Tx | Data
#pragma once

// Which of the two lists a row or a column belongs to.
enum class ViewList { Observed, Trace };

namespace row_column {
constexpr int kTime = 0;
constexpr int kIdentifier = 1;
constexpr int kFormat = 2;
constexpr int kDirection = 3;
constexpr int kData = 4;
constexpr int kRemark = 5;
} // namespace row_column

struct ListColumn {
    int index; // the column's place in the list; the table is in index order
    const char* heading;
    int width; // in pixels, left aligned
    bool inObservedList;
    bool inTraceList;
};

static const ListColumn kListColumns[] = {
    {row_column::kTime, "Time", 80, true, true},
    {row_column::kIdentifier, "ID", 35, true, true},
    {row_column::kFormat, "Format", 50, true, true},
    {row_column::kDirection, "Rx/Tx", 50, true, true},
    {row_column::kData, "Data", 170, true, true},
    {row_column::kRemark, "Remark", 70, true, false},
};

inline bool ColumnIsIn(const ListColumn& column, ViewList list) {
    return list == ViewList::Observed ? column.inObservedList : column.inTraceList;
}
