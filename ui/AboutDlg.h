// CAboutDlg: the About box. It only shows its template; OK ends it.
#pragma once

#include "framework/Framework.h"
#include "ui/resource.h"

class CAboutDlg : public CDialog {
  public:
    CAboutDlg();

  protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
