// Resource identifiers of the demo: dialogs, icon, string and controls.
// Shared by the resource script, the dialog code and the state table, so it
// holds plain numbers only.
#pragma once

#define IDD_ABOUTBOX  100
#define IDS_ABOUTBOX  101
#define IDD_MAIN      102
#define IDR_MAINFRAME 128

#define IDC_BTN_INIT       1000
#define IDC_BTN_OPEN       1001
#define IDC_BTN_DOWNLOAD   1002
#define IDC_BTN_ONLINE     1003
#define IDC_BTN_OFFLINE    1004
#define IDC_BTN_SEND       1005
#define IDC_BTN_GETDATA    1006
#define IDC_BTN_CLOSE      1007
#define IDC_BTN_DEINIT     1008
#define IDC_LIST_TRACE     1009
#define IDC_BTN_INFO       1010
#define IDC_BTN_TIMER      1011
#define IDC_BTN_CLEAR      1012
#define IDC_EDIT_OBSERVED  1015
#define IDC_LIST_OBSERVED  1016
#define IDC_COMBO_MODE     1017
#define IDC_COMBO_BITRATE  1018
#define IDC_CHECK_PERIODIC 1019

// The About item appended to the system menu. System commands below 0xF000
// are free for the application; the low four bits are the system's own.
#define IDM_ABOUTBOX 0x0010

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
