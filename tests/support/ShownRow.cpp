#include "tests/support/ShownRow.h"

ShownRow ShownRowOf(const ListRow& cells) {
    ShownRow row;
    std::string* const fields[] = {&row.time,      &row.id,   &row.format,
                                   &row.direction, &row.data, &row.remark};
    for (size_t column = 0; column < cells.size() && column < 6; ++column)
        *fields[column] = cells[column];
    return row;
}

std::vector<ShownRow> ShownRowsOf(const std::vector<ListRow>& rows) {
    std::vector<ShownRow> shown;
    for (const ListRow& cells : rows)
        shown.push_back(ShownRowOf(cells));
    return shown;
}
