// The periodic, functionally addressed fault-code request. The check mark is
// the only record of it; the answers arrive as buffered trace online data.
#include "ui/DemoDlg.h"

#include <string>

#include "zarnapi/ZarnApi.h"

namespace {

constexpr int32_t kRequestId = 0x101;
constexpr int32_t kFunctionalTarget = 0xFE;
constexpr int32_t kReadFaultCodesResponse = 0xA9;
constexpr int32_t kReadFaultCodesService = 0x81;
constexpr int32_t kRequestPeriodMs = 2000;
// The library needs a moment between defining the request and sending it.
constexpr DWORD kDefineSettleMs = 10;

std::string DefineFailedMessage(const char* function, int32_t status) {
    return std::string("The periodic request could not be defined: ") + function + " returned " +
           std::to_string(status) + ".";
}

} // namespace

// A refused definition is reported and the mark cleared, so that the box never
// claims a request runs when nothing was switched on; the next click starts
// afresh.
void CDemoDlg::RefusePeriodicRequest(const char* function, int32_t status) {
    MessageBox(DefineFailedMessage(function, status).c_str(), nullptr, MB_OK);
    m_PeriodicCheck.SetCheck(BST_UNCHECKED);
}

void CDemoDlg::OnPeriodicRequest() {
    if (m_PeriodicCheck.GetCheck() == BST_CHECKED) {
        int32_t status =
            ZARNDLL_DefineRequest(kRequestId, kFunctionalTarget, kReadFaultCodesResponse, 1);
        if (status != 0)
            return RefusePeriodicRequest("ZARNDLL_DefineRequest", status);
        status = ZARNDLL_DefineRequestData(kRequestId, kFunctionalTarget, kReadFaultCodesService, 0,
                                           0, 0, 0x12);
        if (status != 0)
            return RefusePeriodicRequest("ZARNDLL_DefineRequestData", status);
        Sleep(kDefineSettleMs);
        ZARNDLL_SetPeriodicRequest(1, kRequestPeriodMs);
    } else {
        ZARNDLL_SetPeriodicRequest(0, 0);
        m_TraceList.DeleteAllItems();
    }
}
