// The periodic, functionally addressed fault-code request. The check mark is
// the only record of it; the answers arrive as buffered trace online data.
#include "ui/DemoDlg.h"

#include "control/ZarnApi.h"

namespace {

constexpr int32_t kRequestId = 0x101;
constexpr int32_t kFunctionalTarget = 0xFE;
constexpr int32_t kReadFaultCodesResponse = 0xA9;
constexpr int32_t kReadFaultCodesService = 0x81;
constexpr int32_t kRequestPeriodMs = 2000;
// The library needs a moment between defining the request and sending it.
constexpr DWORD kDefineSettleMs = 10;

} // namespace

void CDemoDlg::OnPeriodicRequest() {
    if (m_PeriodicCheck.GetCheck() == BST_CHECKED) {
        if (ZARNDLL_DefineRequest(kRequestId, kFunctionalTarget, kReadFaultCodesResponse, 1) != 0)
            return;
        if (ZARNDLL_DefineRequestData(kRequestId, kFunctionalTarget, kReadFaultCodesService, 0, 0,
                                      0, 0x12) != 0)
            return;
        Sleep(kDefineSettleMs);
        ZARNDLL_SetPeriodicRequest(1, kRequestPeriodMs);
    } else {
        ZARNDLL_SetPeriodicRequest(0, 0);
        m_TraceList.DeleteAllItems();
    }
}
