// The observed-identifiers list: one row per identifier of the edit text.
#include "ui/DemoDlg.h"

#include "monitor/ListColumns.h"
#include "monitor/ObservedFramesParser.h"
#include "monitor/RowText.h"

// Rebuilds m_ObservedList from the edit text. Returns 1 when the whole text
// was accepted, 0 after showing why not; the rows accepted before a fault stay.
int CDemoDlg::ParseObservedFrames() {
    CString text;
    m_ObservedEdit.GetWindowText(text);
    ObservedParseResult result = ParseObservedText(text.str());

    m_ObservedList.DeleteAllItems();
    for (uint32_t identifier : result.values) {
        const NewObservedRowTexts texts = MakeNewObservedRowTexts(identifier);
        int row = m_ObservedList.InsertItem(m_ObservedList.GetItemCount(), "");
        m_ObservedList.SetItemText(row, row_column::kIdentifier, texts.identifier.c_str());
        m_ObservedList.SetItemText(row, row_column::kFormat, texts.format.c_str());
        m_ObservedList.SetItemText(row, row_column::kDirection, texts.direction.c_str());
        m_ObservedList.SetItemData(row, identifier);
    }

    const char* message = ObservedParseMessage(result.outcome);
    if (message == nullptr)
        return 1;
    MessageBox(message, nullptr, MB_OK);
    return 0;
}
