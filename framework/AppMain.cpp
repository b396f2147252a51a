// The framework's entry point: the global application object exists by now
// (static initialisation); its InitInstance decides whether the program goes
// on. Every program of this framework is a modal dialog, so a FALSE result,
// the only one used, ends it.
#include <windows.h>

#include "framework/App.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    app->m_lpCmdLine = commandLine;
    app->InitApplication(instance);
    app->InitInstance();
    return 0;
}
