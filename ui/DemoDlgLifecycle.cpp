// The lifecycle commands: each calls the library, stores the next state and
// enables the controls of that state. No handler tests the state: only the
// enabled controls keep the calls in their order.
#include "ui/DemoDlg.h"

#include "zarnapi/ZarnApi.h"
#include "ui/StateControls.h"

namespace {

const char kOpenFailedMessage[] =
    "Communication to ZAR hardware could not be established.\n"
    "Make sure that everything is installed and that the registry entries are set.\n"
    "See HTML documentation (ZARNDLL_Open) for further information.";

} // namespace

void CDemoDlg::OnInitButton() {
    ZARNDLL_Init("ZARN32.DLL");
    m_nState = STATE_INITIALISED;
    UpdateControls();
}

void CDemoDlg::OnOpenButton() {
    int32_t handle = 0;
    if (ZARNDLL_Open(5, 0, 0, 0, &handle) != 0) {
        MessageBox(kOpenFailedMessage, nullptr, MB_OK);
        return; // still initialised: the user may try again
    }
    m_nState = STATE_OPENED;
    UpdateControls();
}

void CDemoDlg::OnGoOnline() {
    ZARNDLL_GoOnline();
    m_nState = STATE_ONLINE;
    UpdateControls();
    m_TraceList.DeleteAllItems();
    // The device may start its time stamps again: the log ties its clock anew.
    m_LogMemory.Forget();
}

void CDemoDlg::OnGoOffline() {
    ZARNDLL_GoOffline(0);
    m_nState = STATE_OFFLINE;
    UpdateControls();
}

void CDemoDlg::OnSendFrame() {
    ZARNDLL_SendFrame(0, 1);
}

void CDemoDlg::OnCloseButton() {
    ZARNDLL_Close();
    m_nState = STATE_INITIALISED;
    UpdateControls();
}

void CDemoDlg::OnDeinitButton() {
    ZARNDLL_Deinit();
    m_nState = STATE_UNINITIALISED;
    UpdateControls();
}

void CDemoDlg::UpdateControls() {
    for (const StateControl& control : kStateControls) {
        CWnd* pControl = GetDlgItem(control.controlId);
        if (pControl != nullptr)
            pControl->EnableWindow(ControlEnabledIn(control, m_nState));
    }
}
