// CDialog: a dialog made from a template in the program's resources, run
// modally (DoModal) or created modeless (Create, which tests use to drive a
// dialog by messages without a modal loop).
//
//   class CMyDlg : public CDialog {
//     public:
//       CMyDlg() : CDialog(IDD_MY) {}
//     protected:
//       void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_LIST, m_List); }
//       BOOL OnInitDialog() override { CDialog::OnInitDialog(); ...; return TRUE; }
//   };
//   CMyDlg dlg;
//   dlg.DoModal();   // IDOK from Enter or the OK button, IDCANCEL from Esc or Close
//
// The base OnInitDialog applies the template's initialisation data (resource
// type 240 with the template's number: strings added to combo and list boxes)
// and then runs the data exchange, which attaches the control members. The
// control members let go of their windows when the dialog window is destroyed.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/Window.h"

// The direction of one data exchange run.
class CDataExchange {
  public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate; // TRUE: controls to members; FALSE: the other way
    CWnd* m_pDlgWnd;
};

class CDialog : public CWnd {
  public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Creates the window, runs it until EndDialog and destroys it (through the
    // virtual DestroyWindow). Returns the EndDialog result, or -1 when the
    // window could not be created.
    virtual INT_PTR DoModal();
    // Creates the dialog modeless, owned by `parent`; OnInitDialog has run
    // when it returns.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    INT_PTR GetModalResult() const { return m_modalResult; }

  protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange*) {}
    virtual void OnOK();
    virtual void OnCancel();

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnWindowDestroyed() override;

    DECLARE_MESSAGE_MAP()

  private:
    friend void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void ApplyInitialisationData();
    HWND FindModalOwner() const;
    // F1 outside of any other use asks the application for help.
    BOOL PreTranslateMessage(const MSG& msg);

    UINT m_templateId;
    CWnd* m_pParentWnd;
    BOOL m_modalRunning = FALSE;
    INT_PTR m_modalResult = -1;
    std::vector<CWnd*> m_attachedControls;
};

// Attaches `control` to the dialog's child `id` (once; later runs do nothing).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
