#include "app/DemoApp.h"

#include <string>

#include "app/CommandLine.h"
#include "control/ZarnApiLoader.h"
#include "ui/DemoDlg.h"
#include "log/FrameLogFile.h"

BEGIN_MESSAGE_MAP(CDemoApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CDemoApp theApp;

BOOL CDemoApp::InitInstance() {
    // Without its library the dialog could do nothing but fail; say instead why
    // no library could be used (not found, the other build's, a library or a
    // function it needs missing).
    std::string problem;
    if (!BindZarnApi(problem)) {
        MessageBoxA(nullptr, problem.c_str(), m_pszAppName, MB_OK | MB_ICONSTOP);
        return FALSE;
    }

    Enable3dControlsStatic();

    // A log that cannot be opened is said once; the program runs on without.
    FrameLogFile log;
    LogOption logOption = ParseLogOption(m_lpCmdLine != nullptr ? m_lpCmdLine : "");
    if (logOption.present && (logOption.file.empty() || !log.Open(logOption.file.c_str()))) {
        std::string message = "The log file \"" + logOption.file +
                              "\" could not be opened.\nThe program runs without a log.";
        MessageBoxA(nullptr, message.c_str(), m_pszAppName, MB_OK);
    }

    CDemoDlg dlg;
    if (log.IsOpen())
        dlg.SetFrameLog(&log);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE; // the log then ends, waiting at most FrameLogFile::kEndWaitMs for its target
}
