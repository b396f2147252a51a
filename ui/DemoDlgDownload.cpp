// Bus mode, bit rate and the settings download.
#include "ui/DemoDlg.h"

#include <vector>

#include "control/BitRateTable.h"
#include "control/SettingsDownload.h"
#include "zarnapi/ZarnApiCalls.h"

namespace {

constexpr int kDefaultBusMode = 3; // "Dual Wire High Speed"

} // namespace

// One item per bit-rate row, in table order; the item data is the row's
// bit-timing word, which the download passes on unchanged.
void CDemoDlg::FillBitRateList() {
    for (int row = 0; row < kBitRateCount; ++row) {
        CString text;
        text.Format("%d", static_cast<int>(kBitRateTable[row].rate));
        m_BitRateCombo.AddString(text);
        m_BitRateCombo.SetItemData(row, kBitRateTable[row].bitTimingWord);
    }
    m_BitRateCombo.SetCurSel(kDefaultBitRateRow);
    m_ModeCombo.SetCurSel(kDefaultBusMode);
}

// Single-wire and dual-wire modes differ in the second bit rate. The item is
// replaced on every change, and the selection follows the item, not the
// position.
void CDemoDlg::OnSelchangeBusMode() {
    int oldSelection = m_BitRateCombo.GetCurSel();
    int busMode = m_ModeCombo.GetCurSel();
    BitRateEntry rowOne = BitRateRowOneForBusMode(busMode);

    m_BitRateCombo.DeleteString(kBusModeDependentRow);
    CString text;
    text.Format("%d", static_cast<int>(rowOne.rate));
    m_BitRateCombo.InsertString(kBusModeDependentRow, text);
    m_BitRateCombo.SetItemData(kBusModeDependentRow, rowOne.bitTimingWord);

    if (oldSelection == kBusModeDependentRow)
        m_BitRateCombo.SetCurSel(kBusModeDependentRow);
}

// Reads the bus choices, then makes the download; the observed list is
// parsed afresh from the edit in the middle of it.
void CDemoDlg::OnDownloadSettings() {
    BusSettings bus;
    bus.busMode = m_ModeCombo.GetCurSel();
    bus.bitTimingWord =
        static_cast<uint32_t>(m_BitRateCombo.GetItemData(m_BitRateCombo.GetCurSel()));

    ExportedZarnApiCalls<ZARN_STATUS> library;
    DownloadSettings(library, bus, [this] {
        // A parse fault is shown and the download goes on with the rows accepted.
        ParseObservedFrames();
        std::vector<uint32_t> identifiers;
        for (int row = 0; row < m_ObservedList.GetItemCount(); ++row)
            identifiers.push_back(static_cast<uint32_t>(m_ObservedList.GetItemData(row)));
        return identifiers;
    });

    m_nState = STATE_OFFLINE;
    UpdateControls();
}
