/*
 * Keeps the one application object in a file-level pointer that the Afx functions read, and
 * derives the application's name and help-file path from the executable's path.
 */
#include "framework/App.h"

namespace {

CWinApp* g_app = nullptr;

std::string ModulePath(HINSTANCE instance) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(instance, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

} // namespace

CWinApp::CWinApp(const char* appName) {
    g_app = this;
    if (appName != nullptr)
        m_appName = appName;
    InitApplication(GetModuleHandleA(nullptr));
}

CWinApp::~CWinApp() {
    if (g_app == this)
        g_app = nullptr;
}

void CWinApp::InitApplication(HINSTANCE instance) {
    m_hInstance = instance;
    std::string path = ModulePath(instance);
    size_t nameStart = path.find_last_of("\\/");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = path.find_last_of('.');
    // For "C:\Demo\Tool.exe" the name runs from after the last slash to the last dot, giving
    // "Tool" and help file "C:\Demo\Tool.HLP"; a dot only in a folder name, as in "C:\a.b\Tool",
    // is ignored and ".HLP" is appended to the whole path.
    size_t extension = dot != std::string::npos && dot >= nameStart ? dot : path.size();
    // Set only while empty, so the name from the constructor's call survives the later call from
    // WinMain.
    if (m_appName.empty())
        m_appName = path.substr(nameStart, extension - nameStart);
    m_helpFilePath = path.substr(0, extension) + ".HLP";
    m_pszAppName = m_appName.c_str();
    m_pszHelpFilePath = m_helpFilePath.c_str();
}

HICON CWinApp::LoadIcon(UINT id) const {
    return ::LoadIconA(m_hInstance, MAKEINTRESOURCEA(id));
}

void CWinApp::OnHelp() {
    HWND owner = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    if (!WinHelpA(owner, m_pszHelpFilePath, HELP_CONTEXT, m_dwHelpContext))
        MessageBoxA(owner, "Failed to launch help.", m_pszAppName, MB_OK | MB_ICONEXCLAMATION);
}

CWinApp* AfxGetApp() {
    return g_app;
}

CWnd* AfxGetMainWnd() {
    return g_app != nullptr ? g_app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetResourceHandle() {
    return g_app != nullptr ? g_app->m_hInstance : GetModuleHandleA(nullptr);
}

const char* AfxGetAppName() {
    return g_app != nullptr ? g_app->m_pszAppName : "";
}
