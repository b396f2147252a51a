// The observed-identifiers list: one row per identifier of the edit text.
#include "ui/DemoDlg.h"

#include "monitor/ObservedFramesParser.h"

// Rebuilds m_ObservedList from the edit text. Returns 1 when the whole text
// was accepted, 0 after showing why not; the rows accepted before a fault stay.
int CDemoDlg::ParseObservedFrames() {
    CString text;
    m_ObservedEdit.GetWindowText(text);
    ObservedParseResult result = ParseObservedText(text.str());

    m_ObservedList.DeleteAllItems();
    for (uint32_t identifier : result.values) {
        int row = m_ObservedList.InsertItem(m_ObservedList.GetItemCount(), "");
        CString id;
        id.Format("%03X", identifier);
        m_ObservedList.SetItemText(row, 1, id);
        m_ObservedList.SetItemText(row, 2, "STD");
        m_ObservedList.SetItemText(row, 3, "Rx");
        m_ObservedList.SetItemData(row, identifier);
    }

    const char* message = ObservedParseMessage(result.outcome);
    if (message == nullptr)
        return 1;
    MessageBox(message, nullptr, MB_OK);
    return 0;
}
