// The periodic fault-code request behind the check box.
#include "tests/dialog/DialogTestSupport.h"

namespace {

using namespace online_data;

// Each test starts online with one row in the trace list, which comes from the single fetched
// frame. SetUp then empties the call log, so each test compares only the calls it causes.
class PeriodicTest : public DemoDialogTest {
  protected:
    void SetUp() override {
        DemoDialogTest::SetUp();
        GoOnline();
        Fetch(OnlineBufferBuilder().Trace(0x10, 0, {MakeTestFrame(0x101, 0x01, 0, true)}), 1);
        Calls();
    }
    bool Checked() const {
        // Only BST_CHECKED counts as checked, so an indeterminate state reads as unchecked.
        return SendMessageA(Control(IDC_CHECK_PERIODIC), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
};

// These are the expected log lines for the two definition calls, written in the recording
// library's formats; the refusal cases reuse them as prefixes.
const char kDefineRequest[] = "ZARNDLL_DefineRequest(0x101, 0xFE, 0xA9, 1)\n";
const char kDefineRequestData[] = "ZARNDLL_DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12)\n";

TEST_F(PeriodicTest, CheckDefinesTheRequestAndSwitchesItOnAfterAPause) {
    Click(IDC_CHECK_PERIODIC);
    EXPECT_TRUE(Checked());
    // The order is the request, then its data, then SetPeriodicRequest with enable 1 and period
    // 2000.
    EXPECT_EQ(Calls(), std::string(kDefineRequest) + kDefineRequestData +
                           "ZARNDLL_SetPeriodicRequest(1, 2000)\n");
    // The 10 ms pause lies between the definition and the switching on.
    EXPECT_GE(Library().millisecondsBeforeLastCall(), 9.0);
    // Checking the box leaves the trace list as SetUp left it, with one row.
    EXPECT_EQ(ListRows(IDC_LIST_TRACE).size(), 1u);
}

TEST_F(PeriodicTest, RefusedDefinitionIsShownAndClearsTheMark) {
    // Each case fails one definition call with a queued status. The log then ends at the refused
    // call: with DefineRequest refused there is one line, and with DefineRequestData refused there
    // are two. SetPeriodicRequest never follows.
    struct Case {
        ZarnOrdinal failing;
        int32_t status;
        std::string calls;
        std::string message;
    };
    const Case kCases[] = {
        {ZARN_ORD_DEFINE_REQUEST, 3, kDefineRequest,
         "The periodic request could not be defined: ZARNDLL_DefineRequest returned 3."},
        {ZARN_ORD_DEFINE_REQUEST_DATA, -17, std::string(kDefineRequest) + kDefineRequestData,
         "The periodic request could not be defined: ZARNDLL_DefineRequestData returned -17."},
    };
    for (const Case& c : kCases) {
        // Failures inside the loop are labelled with the ordinal that was made to fail.
        SCOPED_TRACE(c.failing);
        Library().failNext(c.failing, c.status);
        std::vector<CaughtWindow> boxes = ClickCatching(IDC_CHECK_PERIODIC);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "ZarnAPI Demo");
        EXPECT_EQ(boxes[0].text, c.message);
        // The box is owned by the dialog and has a single button and no icon.
        EXPECT_EQ(boxes[0].owner, m_dialog->m_hWnd);
        EXPECT_EQ(boxes[0].buttons, 1);
        EXPECT_FALSE(boxes[0].visibleIcon);
        // The box opens after the refused call, and nothing follows it.
        EXPECT_EQ(boxes[0].callsBefore, c.calls);
        EXPECT_EQ(Calls(), "");
        EXPECT_FALSE(Checked());
        EXPECT_EQ(ListRows(IDC_LIST_TRACE).size(), 1u);
        // The next click starts afresh and defines the whole request.
        Click(IDC_CHECK_PERIODIC);
        EXPECT_TRUE(Checked());
        EXPECT_EQ(Calls(), std::string(kDefineRequest) + kDefineRequestData +
                               "ZARNDLL_SetPeriodicRequest(1, 2000)\n");
        // The second click unchecks the box and empties the trace rows. The fetch restores the one
        // row, and Calls() drains the log, so the next case starts as SetUp left things.
        Click(IDC_CHECK_PERIODIC);
        Fetch(OnlineBufferBuilder().Trace(0x10, 0, {MakeTestFrame(0x101, 0x01, 0, true)}), 1);
        Calls();
    }
}

TEST_F(PeriodicTest, UncheckSwitchesOffAndEmptiesOnlyTheTraceRows) {
    Click(IDC_CHECK_PERIODIC);
    Fetch(OnlineBufferBuilder().Trace(0x11, kFirstPartFlag, {MakeTestFrame(0x7E8, 0x03, 5)}), 1);
    Calls();
    Click(IDC_CHECK_PERIODIC);
    EXPECT_FALSE(Checked());
    EXPECT_EQ(Calls(), "ZARNDLL_SetPeriodicRequest(0, 0)\n");
    // The row from SetUp goes as well as the one from the fetch.
    EXPECT_TRUE(ListRows(IDC_LIST_TRACE).empty());
    EXPECT_EQ(m_dialog->m_nTraceCount, 1); // the buffered sequence stays
}

// Going offline sends only GoOffline, with no SetPeriodicRequest(0, 0). The box keeps its mark but
// is disabled.
TEST_F(PeriodicTest, GoingOfflineLeavesTheRequestAsItIs) {
    Click(IDC_CHECK_PERIODIC);
    Calls();
    Click(IDC_BTN_OFFLINE);
    EXPECT_EQ(Calls(), "ZARNDLL_GoOffline(0)\n");
    EXPECT_TRUE(Checked());
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_CHECK_PERIODIC)));
}

} // namespace
