#include "ui/DemoDlg.h"

#include "monitor/ListColumns.h"
#include "monitor/PollTimer.h"
#include "ui/AboutDlg.h"

namespace {

void SetUpList(CListCtrl& list, ViewList which) {
    list.ModifyStyle(0, LVS_REPORT);
    list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    for (const ListColumn& column : kListColumns) {
        if (ColumnIsIn(column, which))
            list.InsertColumn(column.index, column.heading, LVCFMT_LEFT, column.width);
    }
}

} // namespace

CDemoDlg::CDemoDlg(CWnd* pParent) : CDialog(IDD_MAIN, pParent) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    m_nTraceCount = 0;
}

void CDemoDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CHECK_PERIODIC, m_PeriodicCheck);
    DDX_Control(pDX, IDC_COMBO_MODE, m_ModeCombo);
    DDX_Control(pDX, IDC_COMBO_BITRATE, m_BitRateCombo);
    DDX_Control(pDX, IDC_EDIT_OBSERVED, m_ObservedEdit);
    DDX_Control(pDX, IDC_LIST_OBSERVED, m_ObservedList);
    DDX_Control(pDX, IDC_LIST_TRACE, m_TraceList);
}

// clang-format off
BEGIN_MESSAGE_MAP(CDemoDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_BTN_INIT, OnInitButton)
    ON_BN_CLICKED(IDC_BTN_OPEN, OnOpenButton)
    ON_BN_CLICKED(IDC_BTN_DOWNLOAD, OnDownloadSettings)
    ON_BN_CLICKED(IDC_BTN_ONLINE, OnGoOnline)
    ON_BN_CLICKED(IDC_BTN_SEND, OnSendFrame)
    ON_BN_CLICKED(IDC_BTN_GETDATA, OnGetOnlineData)
    ON_BN_CLICKED(IDC_BTN_OFFLINE, OnGoOffline)
    ON_BN_CLICKED(IDC_BTN_CLOSE, OnCloseButton)
    ON_BN_CLICKED(IDC_BTN_DEINIT, OnDeinitButton)
    ON_BN_CLICKED(IDC_BTN_INFO, OnInfo)
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_BTN_TIMER, OnStartTimer)
    ON_BN_CLICKED(IDC_BTN_CLEAR, OnClear)
    ON_CBN_SELCHANGE(IDC_COMBO_MODE, OnSelchangeBusMode)
    ON_BN_CLICKED(IDC_CHECK_PERIODIC, OnPeriodicRequest)
END_MESSAGE_MAP()
// clang-format on

BOOL CDemoDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu != nullptr) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    SetUpList(m_ObservedList, ViewList::Observed);
    SetUpList(m_TraceList, ViewList::Trace);

    m_ObservedEdit.SetWindowText("10A,200,300");
    ParseObservedFrames();

    FillBitRateList();

    m_bTimerActive = FALSE;
    m_nState = STATE_UNINITIALISED;
    UpdateControls();

    SetTimer(kPollTimerId, kPollPeriodMs, nullptr);
    return TRUE; // the focus goes to the first tab stop, "Close"
}

BOOL CDemoDlg::DestroyWindow() {
    KillTimer(kPollTimerId);
    FlushFrameLog();
    return CDialog::DestroyWindow();
}

void CDemoDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX)
        OnInfo();
    else
        CDialog::OnSysCommand(nID, lParam);
}

void CDemoDlg::OnInfo() {
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
}

// A minimised dialog draws its icon itself; otherwise the default painting runs.
void CDemoDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    int cxIcon = GetSystemMetrics(SM_CXICON);
    int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    int x = (rect.right - rect.left - cxIcon + 1) / 2;
    int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CDemoDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}
