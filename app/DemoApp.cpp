#include "app/DemoApp.h"

#include <string>

#include "control/ZarnApiLoader.h"
#include "ui/DemoDlg.h"

BEGIN_MESSAGE_MAP(CDemoApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CDemoApp theApp;

BOOL CDemoApp::InitInstance() {
    // Without its library the dialog could do nothing but fail; say which file
    // or function is missing instead.
    std::string problem;
    if (!BindZarnApi(problem)) {
        MessageBoxA(nullptr, problem.c_str(), m_pszAppName, MB_OK | MB_ICONSTOP);
        return FALSE;
    }

    Enable3dControlsStatic();

    CDemoDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
