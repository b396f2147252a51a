// The periodic fault-code request behind the check box.
#include "tests/dialog/DialogTestSupport.h"

namespace {

using namespace online_data;

class PeriodicTest : public DemoDialogTest {
  protected:
    void SetUp() override {
        DemoDialogTest::SetUp();
        GoOnline();
        Fetch(OnlineBufferBuilder().Trace(0x10, 0, {MakeTestFrame(0x101, 0x01, 0, true)}), 1);
        Calls();
    }
    bool Checked() const {
        return SendMessageA(Control(IDC_CHECK_PERIODIC), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
};

const char kDefineRequest[] = "ZARNDLL_DefineRequest(0x101, 0xFE, 0xA9, 1)\n";
const char kDefineRequestData[] = "ZARNDLL_DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12)\n";

TEST_F(PeriodicTest, CheckDefinesTheRequestAndSwitchesItOnAfterAPause) {
    Click(IDC_CHECK_PERIODIC);
    EXPECT_TRUE(Checked());
    EXPECT_EQ(Calls(), std::string(kDefineRequest) + kDefineRequestData +
                           "ZARNDLL_SetPeriodicRequest(1, 2000)\n");
    // The 10 ms pause lies between the definition and the switching on.
    EXPECT_GE(Library().millisecondsBeforeLastCall(), 9.0);
    EXPECT_EQ(ListRows(IDC_LIST_TRACE).size(), 1u);
}

TEST_F(PeriodicTest, FailingDefinitionStopsSilently) {
    struct Case {
        ZarnOrdinal failing;
        std::string calls;
    };
    const Case kCases[] = {
        {ZARN_ORD_DEFINE_REQUEST, kDefineRequest},
        {ZARN_ORD_DEFINE_REQUEST_DATA, std::string(kDefineRequest) + kDefineRequestData},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.failing);
        Library().failNext(c.failing, 3);
        EXPECT_TRUE(ClickCatching(IDC_CHECK_PERIODIC).empty()); // no message
        EXPECT_TRUE(Checked());
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(ListRows(IDC_LIST_TRACE).size(), 1u);
        // Unchecking switches off whatever the check achieved.
        Click(IDC_CHECK_PERIODIC);
        EXPECT_EQ(Calls(), "ZARNDLL_SetPeriodicRequest(0, 0)\n");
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
    EXPECT_TRUE(ListRows(IDC_LIST_TRACE).empty());
    EXPECT_EQ(m_dialog->m_nTraceCount, 1); // the buffered sequence stays
}

TEST_F(PeriodicTest, GoingOfflineLeavesTheRequestAsItIs) {
    Click(IDC_CHECK_PERIODIC);
    Calls();
    Click(IDC_BTN_OFFLINE);
    EXPECT_EQ(Calls(), "ZARNDLL_GoOffline(0)\n");
    EXPECT_TRUE(Checked());
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_CHECK_PERIODIC)));
}

} // namespace
