// The framework: a small layer of classes over Win32 for dialog programs.
//   App.h       CWinApp, the application object and start-up
//   Window.h    CCmdTarget, CWnd, CMenu, CPaintDC
//   Dialog.h    CDialog, CDataExchange, DDX_Control
//   Controls.h  CButton, CComboBox, CEdit, CListCtrl
//   String.h    CString
//   MessageMap.h the message-map tables
#pragma once

#include "framework/App.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/MessageMap.h"
#include "framework/String.h"
#include "framework/Window.h"
