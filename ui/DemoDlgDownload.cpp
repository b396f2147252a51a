// Bus mode, bit rate and the settings download.
#include "ui/DemoDlg.h"

#include "control/BitRateTable.h"
#include "control/DemoRecords.h"
#include "zarnapi/StdIdentifier.h"
#include "zarnapi/ZarnApi.h"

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

void CDemoDlg::OnDownloadSettings() {
    ZARNDLL_SetGlobalParameters(49000, 49000, 1000);

    int32_t busMode = m_ModeCombo.GetCurSel();
    uint32_t bitTimingWord =
        static_cast<uint32_t>(m_BitRateCombo.GetItemData(m_BitRateCombo.GetCurSel()));
    ZARNDLL_SetBusTiming(busMode, bitTimingWord);
    ZARNDLL_SetBusMode(busMode);

    // A parse fault is shown and the download goes on with the rows accepted.
    ParseObservedFrames();
    ZARNDLL_ClearObservedFrames(0);
    for (int row = 0; row < m_ObservedList.GetItemCount(); ++row) {
        uint8_t rowIndex = static_cast<uint8_t>(row);
        uint32_t identifier = static_cast<uint32_t>(m_ObservedList.GetItemData(row));
        ZARNDLL_AddObservedFrame(0, &rowIndex, EncodeStdIdentifier(identifier), 0, 0, 0);
    }

    TransmitFrameRecord transmitFrame = MakeTransmitFrameRecord();
    ZARNDLL_DefineTransmitFrame(0, &transmitFrame);
    OnlineParameterRecord onlineParameters = MakeOnlineParameterRecord();
    ZARNDLL_SetOnlineParameters(0, &onlineParameters);

    m_nState = STATE_OFFLINE;
    UpdateControls();
}
