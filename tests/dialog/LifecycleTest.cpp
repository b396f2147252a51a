// The interface states: each lifecycle button's calls, next state and
// enabled controls.
#include "tests/dialog/DialogTestSupport.h"

#include "ui/StateControls_expected.h"

namespace {

using LifecycleTest = DemoDialogTest;

// Before every click, the button must be enabled, and afterwards the state and the enabled pattern
// must match. A Download step leaves calls null because DownloadTest checks its whole sequence.
// Open appears twice so that both ways back, Close and Deinit, are walked.
TEST_F(LifecycleTest, WalksThroughEveryStateWithItsCalls) {
    struct Step {
        int button;
        const char* calls;
        InterfaceState state;
    };
    const Step kWalk[] = {
        {IDC_BTN_INIT, "ZARNDLL_Init(\"ZARN32.DLL\")\n", STATE_INITIALISED},
        {IDC_BTN_DEINIT, "ZARNDLL_Deinit()\n", STATE_UNINITIALISED},
        {IDC_BTN_INIT, "ZARNDLL_Init(\"ZARN32.DLL\")\n", STATE_INITIALISED},
        {IDC_BTN_OPEN, "ZARNDLL_Open(5, 0, 0, 0, &0)\n", STATE_OPENED},
        {IDC_BTN_CLOSE, "ZARNDLL_Close()\n", STATE_INITIALISED},
        {IDC_BTN_OPEN, "ZARNDLL_Open(5, 0, 0, 0, &0)\n", STATE_OPENED},
        {IDC_BTN_DOWNLOAD, nullptr, STATE_OFFLINE},
        {IDC_BTN_ONLINE, "ZARNDLL_GoOnline()\n", STATE_ONLINE},
        {IDC_BTN_SEND, "ZARNDLL_SendFrame(0, 1)\n", STATE_ONLINE},
        {IDC_BTN_OFFLINE, "ZARNDLL_GoOffline(0)\n", STATE_OFFLINE},
        {IDC_BTN_DOWNLOAD, nullptr, STATE_OFFLINE},
        {IDC_BTN_CLOSE, "ZARNDLL_Close()\n", STATE_INITIALISED},
        {IDC_BTN_DEINIT, "ZARNDLL_Deinit()\n", STATE_UNINITIALISED},
    };
    EXPECT_EQ(EnabledPattern(), ExpectedEnabledIn(STATE_UNINITIALISED));
    for (const Step& step : kWalk) {
        SCOPED_TRACE(step.button);
        // A step whose button is disabled stops the walk here, since the state expected after it
        // assumes that the click took effect.
        ASSERT_TRUE(IsWindowEnabled(Control(step.button)));
        Click(step.button);
        std::string calls = Calls();
        if (step.calls != nullptr) {
            EXPECT_EQ(calls, step.calls);
        }
        EXPECT_EQ(m_dialog->m_nState, step.state);
        EXPECT_EQ(EnabledPattern(), ExpectedEnabledIn(step.state));
        // The shell's own buttons and the lists are live in every state.
        for (int id : {IDOK, IDC_BTN_INFO, IDC_BTN_CLEAR, IDC_LIST_OBSERVED, IDC_LIST_TRACE}) {
            EXPECT_TRUE(IsWindowEnabled(Control(id))) << id;
        }
    }
}

// One failure with status 7 is queued for each command except Open. Each command consumes its own
// failure, yet the state moves as if it had succeeded; a failed Open behaves differently, as the
// next test shows.
TEST_F(LifecycleTest, FailingCommandsStillMoveTheState) {
    for (ZarnOrdinal ordinal : {ZARN_ORD_INIT, ZARN_ORD_GO_ONLINE, ZARN_ORD_GO_OFFLINE,
                                ZARN_ORD_SEND_FRAME, ZARN_ORD_CLOSE, ZARN_ORD_DEINIT})
        Library().failNext(ordinal, 7);
    Click(IDC_BTN_INIT);
    EXPECT_EQ(m_dialog->m_nState, STATE_INITIALISED);
    Click(IDC_BTN_OPEN);
    Click(IDC_BTN_DOWNLOAD);
    Click(IDC_BTN_ONLINE);
    EXPECT_EQ(m_dialog->m_nState, STATE_ONLINE);
    Click(IDC_BTN_SEND);
    Click(IDC_BTN_OFFLINE);
    EXPECT_EQ(m_dialog->m_nState, STATE_OFFLINE);
    Click(IDC_BTN_CLOSE);
    EXPECT_EQ(m_dialog->m_nState, STATE_INITIALISED);
    Click(IDC_BTN_DEINIT);
    EXPECT_EQ(m_dialog->m_nState, STATE_UNINITIALISED);
}

TEST_F(LifecycleTest, FailedOpenShowsTheMessageAndStaysInitialised) {
    Click(IDC_BTN_INIT);
    Calls();
    // A positive and a negative status are queued; each attempt consumes one of them, so the third
    // attempt finds none and succeeds.
    Library().failNext(ZARN_ORD_OPEN, 1);
    Library().failNext(ZARN_ORD_OPEN, -5);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<CaughtWindow> boxes = ClickCatching(IDC_BTN_OPEN);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "ZarnAPI Demo");
        EXPECT_EQ(boxes[0].text,
                  "Communication to ZAR hardware could not be established.\n"
                  "Make sure that everything is installed and that the registry entries are "
                  "set.\n"
                  "See HTML documentation (ZARNDLL_Open) for further information.");
        EXPECT_EQ(boxes[0].owner, m_dialog->m_hWnd);
        EXPECT_EQ(boxes[0].buttons, 1);
        EXPECT_FALSE(boxes[0].visibleIcon);
        // The log was taken when the box opened, so it holds the Open call. The empty log
        // afterwards shows that nothing was called once the box was dismissed.
        EXPECT_EQ(boxes[0].callsBefore, "ZARNDLL_Open(5, 0, 0, 0, &0)\n");
        EXPECT_EQ(Calls(), "");
        EXPECT_EQ(m_dialog->m_nState, STATE_INITIALISED);
        EXPECT_EQ(EnabledPattern(), ExpectedEnabledIn(STATE_INITIALISED));
    }
    // The next attempt succeeds.
    EXPECT_TRUE(ClickCatching(IDC_BTN_OPEN).empty());
    EXPECT_EQ(m_dialog->m_nState, STATE_OPENED);
}

// Offline followed by Online clears the trace row the fetch made, while the observed rows, updated
// by the same fetch, stay as they were.
TEST_F(LifecycleTest, GoOnlineEmptiesOnlyTheTraceList) {
    GoOnline();
    Fetch(OnlineBufferBuilder().Trace(0x10, 0, {MakeTestFrame(0x123, 0x02, 100)}), 1);
    ASSERT_EQ(ListRows(IDC_LIST_TRACE).size(), 1u);
    Rows observed = ListRows(IDC_LIST_OBSERVED);
    Click(IDC_BTN_OFFLINE);
    Click(IDC_BTN_ONLINE);
    EXPECT_TRUE(ListRows(IDC_LIST_TRACE).empty());
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED), observed);
}

TEST_F(LifecycleTest, GoOfflineKeepsTimerCaptionAndCheckMark) {
    GoOnline();
    Click(IDC_BTN_TIMER);
    Click(IDC_CHECK_PERIODIC);
    // This discards the timer and periodic calls, so the next expectation sees the GoOffline call
    // alone.
    Calls();
    Click(IDC_BTN_OFFLINE);
    EXPECT_EQ(Calls(), "ZARNDLL_GoOffline(0)\n");
    EXPECT_EQ(Text(IDC_BTN_TIMER), "Stop  Timer");
    EXPECT_TRUE(m_dialog->m_bTimerActive);
    EXPECT_EQ(SendMessageA(Control(IDC_CHECK_PERIODIC), BM_GETCHECK, 0, 0), BST_CHECKED);
    // Offline disables the check box but keeps its check. Going online enables it again with the
    // check still set.
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_CHECK_PERIODIC)));
    Click(IDC_BTN_ONLINE);
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_CHECK_PERIODIC)));
    EXPECT_EQ(SendMessageA(Control(IDC_CHECK_PERIODIC), BM_GETCHECK, 0, 0), BST_CHECKED);
}

} // namespace
