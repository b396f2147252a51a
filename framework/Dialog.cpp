#include "framework/Dialog.h"

#include <commctrl.h>

#include "framework/App.h"
#include "base/ByteCursor.h"

namespace {

// The message number by which initialisation data adds a string to a combo
// box (CB_ADDSTRING in the resource format's own numbering), and to a list box.
constexpr WORD kInitAddComboString = 0x0403;
constexpr WORD kInitAddListString = 0x0401;
constexpr WORD kInitDataResourceType = 240;

void EnsureCommonControls() {
    static bool done = false;
    if (done)
        return;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    done = true;
}

} // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    EnsureCommonControls();
    m_templateId = templateId;
    m_pParentWnd = parent;
    HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
    HWND hWnd = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(templateId), owner,
                                   &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    return hWnd != nullptr;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG)
        return FALSE; // everything else reaches the object through its subclass
    CDialog* dialog = reinterpret_cast<CDialog*>(lParam);
    dialog->m_hWnd = hWnd;
    dialog->Subclass();
    BOOL result = dialog->OnInitDialog();
    dialog->CenterWindow();
    return result;
}

BOOL CDialog::OnInitDialog() {
    ApplyInitialisationData();
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::ApplyInitialisationData() {
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(m_templateId),
                                MAKEINTRESOURCEA(kInitDataResourceType));
    if (found == nullptr)
        return;
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    DWORD size = SizeofResource(module, found);
    if (data == nullptr)
        return;
    // Entries: control id (16 bits), message (16 bits), length (32 bits), then
    // that many bytes; a zero control id ends the data. The cursor keeps every
    // read inside the resource.
    ByteCursor entries(data, size);
    for (;;) {
        WORD id = entries.ReadU16();
        WORD message = entries.ReadU16();
        DWORD length = entries.ReadU32();
        if (entries.Failed() || id == 0 || length > entries.Remaining())
            break;
        const char* text = reinterpret_cast<const char*>(data + entries.Offset());
        entries.Skip(length);
        bool terminated = length > 0 && text[length - 1] == '\0';
        if (terminated && message == kInitAddComboString)
            SendDlgItemMessageA(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        else if (terminated && message == kInitAddListString)
            SendDlgItemMessageA(m_hWnd, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (control.m_hWnd != nullptr)
        return;
    CDialog* dialog = static_cast<CDialog*>(pDX->m_pDlgWnd);
    if (control.Attach(GetDlgItem(dialog->m_hWnd, id)))
        dialog->m_attachedControls.push_back(&control);
}

void CDialog::OnOK() {
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result) {
    m_modalResult = result;
    if (m_modalRunning) {
        m_modalRunning = FALSE;
        ShowWindow(SW_HIDE);
        PostMessage(WM_NULL); // wakes the modal loop
    }
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    // Commands no dialog handles, such as Help, go to the application.
    CWinApp* app = AfxGetApp();
    return lParam == 0 && app != nullptr && app->OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

void CDialog::OnWindowDestroyed() {
    for (CWnd* control : m_attachedControls)
        control->Detach();
    m_attachedControls.clear();
}

HWND CDialog::FindModalOwner() const {
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    if (owner == nullptr) {
        // Without a parent the application's main window owns the dialog,
        // unless this dialog is the main window itself.
        CWnd* main = AfxGetMainWnd();
        if (main != nullptr && main != this)
            owner = main->m_hWnd;
    }
    // Only a top-level window can be disabled for the run of a modal dialog.
    while (owner != nullptr && (GetWindowLongPtrA(owner, GWL_STYLE) & WS_CHILD) != 0)
        owner = GetParent(owner);
    return owner;
}

INT_PTR CDialog::DoModal() {
    HWND owner = FindModalOwner();
    CWnd ownerWnd;
    ownerWnd.Attach(owner);
    m_modalResult = -1;
    if (!Create(m_templateId, owner != nullptr ? &ownerWnd : nullptr)) {
        ownerWnd.Detach();
        return -1;
    }
    bool ownerDisabled = owner != nullptr && ::IsWindowEnabled(owner);
    if (ownerDisabled)
        ::EnableWindow(owner, FALSE);
    ShowWindow(SW_SHOW);

    m_modalRunning = TRUE;
    MSG msg;
    while (m_modalRunning) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // leave WM_QUIT to the outer loop
            break;
        }
        if (got == -1)
            break;
        if (!PreTranslateMessage(msg) && !IsDialogMessageA(m_hWnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    m_modalRunning = FALSE;

    // Give the owner back its input before this window goes, so that the
    // activation returns to it.
    if (ownerDisabled)
        ::EnableWindow(owner, TRUE);
    if (owner != nullptr && GetActiveWindow() == m_hWnd)
        SetActiveWindow(owner);
    DestroyWindow();
    ownerWnd.Detach();
    return m_modalResult;
}

BOOL CDialog::PreTranslateMessage(const MSG& msg) {
    bool f1 = msg.message == WM_KEYDOWN && msg.wParam == VK_F1 && GetKeyState(VK_SHIFT) >= 0 &&
              GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
    if (!f1 || (msg.hwnd != m_hWnd && !IsChild(m_hWnd, msg.hwnd)))
        return FALSE;
    CWinApp* app = AfxGetApp();
    if (app != nullptr) {
        app->m_dwHelpContext = HID_BASE_RESOURCE + m_templateId;
        SendMessage(WM_COMMAND, ID_HELP, 0);
    }
    return TRUE;
}
