// Reads a list view of another process, cell by cell. A list view's text
// messages carry pointers that the system does not carry across processes, so
// the item and its text buffer are placed in the list's own process.
//   ReadListRows(dialog, IDC_LIST_OBSERVED)
//     -> {{"00:00:01.234", "10A", "STD", "Rx", "05  00  ..."}, ...}
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One row's column texts, column 0 first.
using ListRow = std::vector<std::string>;

// Every row of the dialog's list view `listId` with as many texts as the list
// has columns; empty when the list or the other process cannot be reached.
std::vector<ListRow> ReadListRows(HWND dialog, int listId);
