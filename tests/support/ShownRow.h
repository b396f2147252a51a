// A row of the demo's observed or trace list as a program driving the demo
// reads it: one field per column (the trace list has no remark column).
//   {"00:00:01.234", "10A", "STD", "Rx", "05  00  ", ""}
//   {"00:00:01.240", "123", "STD", "Tx", "AA  55  AA  55  ", "Last Frame"}
#pragma once

#include <string>
#include <vector>

#include "tests/support/RemoteListView.h"

struct ShownRow {
    std::string time;      // "00:00:01.234"; empty until a frame came
    std::string id;        // "10A"
    std::string format;    // "STD" or "XTD"
    std::string direction; // "Rx" or "Tx"
    std::string data;      // "AA  55  ": each byte and two spaces
    std::string remark;    // "Last Frame" on that row; else empty
};

// The columns in order; a missing column leaves its field empty.
ShownRow ShownRowOf(const ListRow& cells);
std::vector<ShownRow> ShownRowsOf(const std::vector<ListRow>& rows);
