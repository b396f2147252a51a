// CWinApp: the application object and its start-up.
//
// A program defines exactly one global object of a class derived from CWinApp
// and overrides InitInstance. The framework's entry point (WinMain, in
// AppMain.cpp) names the application after the executable file without its
// extension, calls InitInstance and, when that returns FALSE, ends the program.
//
//   class CMyApp : public CWinApp {
//       BOOL InitInstance() override { CMyDlg dlg; m_pMainWnd = &dlg; dlg.DoModal(); return FALSE;
//       }
//   };
//   CMyApp theApp;
#pragma once

#include <windows.h>

#include <string>

#include "framework/Window.h"

// The Help command, issued by F1 in a dialog.
#define ID_HELP 0xE146
// Help contexts of resources are this base plus the resource's number.
#define HID_BASE_RESOURCE 0x20000

class CWinApp : public CCmdTarget {
  public:
    // `appName` null: the application is named after the executable file.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }

    // The request for three-dimensional dialog controls. Windows 4.0 and later
    // draw controls that way by themselves, so there is nothing to do.
    BOOL Enable3dControlsStatic() { return TRUE; }
    HICON LoadIcon(UINT id) const;

    // Opens the help file (the executable's path with ".HLP") at the context
    // of the dialog that has the focus; says so when the help engine fails.
    void OnHelp();

    // Sets the application name and help file from the executable's path.
    void InitApplication(HINSTANCE instance);

    const char* m_pszAppName = nullptr;
    const char* m_pszHelpFilePath = nullptr;
    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    // The command line after the program's name, as WinMain received it.
    LPSTR m_lpCmdLine = nullptr;
    DWORD m_dwHelpContext = 0;

  private:
    std::string m_appName;
    std::string m_helpFilePath;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetResourceHandle();
// The application title: the caption of the program's message boxes.
const char* AfxGetAppName();
