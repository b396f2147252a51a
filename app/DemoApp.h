// CDemoApp: the application object. It binds the interface library, opens the
// log file that "/log FILE" names and runs the main dialog modally; when the
// dialog ends, the program ends.
#pragma once

#include "framework/Framework.h"

class CDemoApp : public CWinApp {
  public:
    CDemoApp() = default;

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
