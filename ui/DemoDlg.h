// CDemoDlg: the main dialog. It owns the whole state of the program: the
// interface state, the control members, the poll switch and the buffered
// trace. Its handlers are spread over files by what the user does:
//   DemoDlg.cpp            construction, data exchange, message map, start-up,
//                          About box, minimised icon, teardown
//   DemoDlgLifecycle.cpp   Init/Open/Online/Offline/Send/Close/Deinit, UpdateControls
//   DemoDlgObserved.cpp    the observed-identifiers list (ParseObservedFrames)
//   DemoDlgDownload.cpp    bit rates, bus mode and Download Settings
//   DemoDlgOnlineData.cpp  fetching and showing online data, polling, Clear
//   DemoDlgPeriodic.cpp    the periodic fault-code request
#pragma once

#include "control/InterfaceState.h"
#include "framework/Framework.h"
#include "log/FetchLog.h"
#include "monitor/OnlineView.h"
#include "zarnapi/FrameRecords.h"
#include "ui/PcClock.h"
#include "ui/resource.h"

class FrameLogFile;

class CDemoDlg : public CDialog {
  public:
    explicit CDemoDlg(CWnd* pParent = nullptr);

    BOOL DestroyWindow() override;

    // Every frame shown from now on is appended to `log` (null: none), which
    // must outlive the dialog's window.
    void SetFrameLog(FrameLogFile* log) { m_pFrameLog = log; }
    // The PC's clock to which the log ties the interface's time stamps.
    void SetPcClock(PcClock clock) { m_pfnPcClock = clock; }

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // Start-up and the shell.
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnInfo();

    // Interface states.
    void OnInitButton();
    void OnOpenButton();
    void OnGoOnline();
    void OnGoOffline();
    void OnSendFrame();
    void OnCloseButton();
    void OnDeinitButton();
    void UpdateControls();

    // Settings download.
    void FillBitRateList();
    void OnSelchangeBusMode();
    void OnDownloadSettings();
    int ParseObservedFrames();

    // Online data.
    void OnGetOnlineData();
    void OnTimer(UINT_PTR nIDEvent);
    void OnStartTimer();
    void OnClear();
    // Appliers of one row edit each.
    void ShowFrameRow(CListCtrl& list, const RowEdit& edit);
    void UpdateObservedRow(CListCtrl& list, const RowEdit& edit);

    // Periodic fault-code request.
    void OnPeriodicRequest();

    CButton m_PeriodicCheck;
    CComboBox m_ModeCombo;
    CComboBox m_BitRateCombo;
    CEdit m_ObservedEdit;
    CListCtrl m_ObservedList;
    CListCtrl m_TraceList;
    HICON m_hIcon;
    BOOL m_bTimerActive;
    InterfaceState m_nState;
    FrameRecord m_TraceBuffer[kTraceBufferSlots];
    int m_nTraceCount;

    DECLARE_MESSAGE_MAP()

  private:
    void ShowOnlineData(const uint8_t* buffer, uint16_t blockCount);
    void ApplyRowEdit(const RowEdit& edit);
    void RefusePeriodicRequest(const char* function, int32_t status);
    void LogFetch(const OnlineViewPlan& plan);
    void ReportLogFailure();
    void FlushFrameLog();

    FrameLogFile* m_pFrameLog = nullptr;
    LogMemory m_LogMemory; // the clock's tie and the frames written, per Go Online
    PcClock m_pfnPcClock = PcClockUnixNs;
    int m_nTicksSinceLogFlush = 0;
};
