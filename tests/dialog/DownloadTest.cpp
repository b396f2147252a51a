// The settings download, the bit-rate list and the observed-identifiers list.
#include "tests/dialog/DialogTestSupport.h"

#include <iterator>

#include "control/BitRateTable_expected.h"

namespace {

class DownloadTest : public DemoDialogTest {
  protected:
    // This leaves the dialog in STATE_OPENED, where Download is enabled, with the Init and Open
    // calls discarded from the log.
    void Open() {
        Click(IDC_BTN_INIT);
        Click(IDC_BTN_OPEN);
        Calls();
    }
    // Each row's item data is the word that the download passes to ZARNDLL_SetBusTiming. For
    // example, the default selection gives 0x49C0 in SetBusTiming(3, 0x49C0).
    uint32_t BitRateData(int index) const {
        return static_cast<uint32_t>(SendMessageA(Control(IDC_COMBO_BITRATE), CB_GETITEMDATA,
                                                  static_cast<WPARAM>(index), 0));
    }
};

// The transmit frame record and the online parameters record come at the end of every download's
// calls, as logged byte for byte.
const char kTransmitFrame[] =
    "ZARNDLL_DefineTransmitFrame(0, [00 00 00 00 01 00 00 00 00 23 01 00 00 04 AA 55 AA 55 "
    "00 00 00 00 00 00])\n";
const char kOnlineParameters[] =
    "ZARNDLL_SetOnlineParameters(0, [80 00 01 00 00 FF 0F 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00])\n";

// Every default observed row is registered at its index. The word shown is (id >> 3) | ((id & 7)
// << 13): for 0x10A, 0x21 | (2 << 13) gives 0x4021; for 0x200 it is 0x0040, and for 0x300 it is
// 0x0060.
TEST_F(DownloadTest, DefaultDownloadMakesTheWholeSequence) {
    Open();
    Click(IDC_BTN_DOWNLOAD);
    EXPECT_EQ(Calls(), std::string("ZARNDLL_SetGlobalParameters(49000, 49000, 1000)\n"
                                   "ZARNDLL_SetBusTiming(3, 0x49C0)\n"
                                   "ZARNDLL_SetBusMode(3)\n"
                                   "ZARNDLL_ClearObservedFrames(0)\n"
                                   "ZARNDLL_AddObservedFrame(0, &0, 0x4021, 0, 0, 0)\n"
                                   "ZARNDLL_AddObservedFrame(0, &1, 0x0040, 0, 0, 0)\n"
                                   "ZARNDLL_AddObservedFrame(0, &2, 0x0060, 0, 0, 0)\n") +
                           kTransmitFrame + kOnlineParameters);
    EXPECT_EQ(m_dialog->m_nState, STATE_OFFLINE);
}

// The items' texts and their item data are both compared, row by row, with the expected table.
TEST_F(DownloadTest, BitRateListHoldsTheTableWithItsWords) {
    std::vector<std::string> rates;
    for (const ExpectedBitRate& expected : kExpectedBitRates)
        rates.push_back(std::to_string(expected.rate));
    EXPECT_EQ(ComboItems(IDC_COMBO_BITRATE), rates);
    for (int i = 0; i < static_cast<int>(std::size(kExpectedBitRates)); ++i)
        EXPECT_EQ(BitRateData(i), kExpectedBitRates[i].word) << "row " << i;
}

// Only row 1 depends on the mode. Modes 0 and 1 give "25000" with 0x5CCF, and modes 2 and 3 give
// "20000" with 0x7FCF. The selected index stays the same, but the word it stands for follows the
// new mode's table: row 0 in mode 2 is 0x7FDF, and row 1 in mode 0 is 0x5CCF.
TEST_F(DownloadTest, BusModeChangesRowOneAndTheSelectionFollowsTheItem) {
    struct Case {
        int startMode;
        int bitRate; // selected before the change
        int newMode;
        const char* rowOne;
        uint32_t rowOneWord;
        int selection; // after the change
        const char* download;
    };
    const Case kCases[] = {
        {3, 1, 0, "25000", 0x5CCF, 1, "ZARNDLL_SetBusTiming(0, 0x5CCF)\nZARNDLL_SetBusMode(0)\n"},
        {3, 13, 1, "25000", 0x5CCF, 13, "ZARNDLL_SetBusTiming(1, 0x49C0)\nZARNDLL_SetBusMode(1)\n"},
        {3, 1, 2, "20000", 0x7FCF, 1, "ZARNDLL_SetBusTiming(2, 0x7FCF)\nZARNDLL_SetBusMode(2)\n"},
        {0, 1, 1, "25000", 0x5CCF, 1, "ZARNDLL_SetBusTiming(1, 0x5CCF)\nZARNDLL_SetBusMode(1)\n"},
        {0, 1, 3, "20000", 0x7FCF, 1, "ZARNDLL_SetBusTiming(3, 0x7FCF)\nZARNDLL_SetBusMode(3)\n"},
        {3, 15, 3, "20000", 0x7FCF, 15, "ZARNDLL_SetBusTiming(3, 0x1440)\nZARNDLL_SetBusMode(3)\n"},
        {1, 0, 2, "20000", 0x7FCF, 0, "ZARNDLL_SetBusTiming(2, 0x7FDF)\nZARNDLL_SetBusMode(2)\n"},
    };
    Open();
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message()
                     << c.startMode << " -> " << c.newMode << ", rate " << c.bitRate);
        SelectBusMode(c.startMode);
        // The rate is selected without a notification, because only a mode change rebuilds the
        // list.
        SendMessageA(Control(IDC_COMBO_BITRATE), CB_SETCURSEL, static_cast<WPARAM>(c.bitRate), 0);
        SelectBusMode(c.newMode);
        EXPECT_EQ(ComboItems(IDC_COMBO_BITRATE)[1], c.rowOne);
        EXPECT_EQ(BitRateData(1), c.rowOneWord);
        // The list keeps 16 rows in every mode; only the content of row 1 changes.
        EXPECT_EQ(ComboItems(IDC_COMBO_BITRATE).size(), 16u);
        EXPECT_EQ(ComboSelection(IDC_COMBO_BITRATE), c.selection);
        EXPECT_EQ(Calls(), ""); // choosing calls nothing
        Click(IDC_BTN_DOWNLOAD);
        std::string calls = Calls();
        // A find is used, not an equality check, because the download also makes the global,
        // observed and transmit calls around these two.
        EXPECT_NE(calls.find(c.download), std::string::npos) << calls;
    }
}

// The empty field between the commas is a format fault. The box comes after the bus settings. 10A,
// accepted before the fault, is still registered, while 200 after it is not, and the edit text is
// left as typed.
TEST_F(DownloadTest, ParseFaultIsShownMidwayAndTheAcceptedRowsAreRegistered) {
    Open();
    SetText(IDC_EDIT_OBSERVED, "10A,,200");
    std::vector<CaughtWindow> boxes = ClickCatching(IDC_BTN_DOWNLOAD);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Wrong format");
    EXPECT_EQ(boxes[0].caption, "ZarnAPI Demo");
    EXPECT_EQ(boxes[0].owner, m_dialog->m_hWnd);
    EXPECT_FALSE(boxes[0].visibleIcon);
    // The message comes after the bus settings and before the observed frames.
    EXPECT_EQ(boxes[0].callsBefore, "ZARNDLL_SetGlobalParameters(49000, 49000, 1000)\n"
                                    "ZARNDLL_SetBusTiming(3, 0x49C0)\n"
                                    "ZARNDLL_SetBusMode(3)\n");
    // This holds only what came after the box, because the hook's takeCallLog already consumed the
    // bus settings.
    EXPECT_EQ(Calls(), std::string("ZARNDLL_ClearObservedFrames(0)\n"
                                   "ZARNDLL_AddObservedFrame(0, &0, 0x4021, 0, 0, 0)\n") +
                           kTransmitFrame + kOnlineParameters);
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED), (Rows{{"", "10A", "STD", "Rx", "", ""}}));
    EXPECT_EQ(Text(IDC_EDIT_OBSERVED), "10A,,200");
    EXPECT_EQ(m_dialog->m_nState, STATE_OFFLINE);
}

TEST_F(DownloadTest, ObservedTextBecomesRowsAndRegistrations) {
    struct Case {
        const char* text;
        std::vector<std::string> ids; // column "ID" of the rows made
        std::vector<uint32_t> data;   // their item data
        const char* message;          // null: none
        std::string registered;       // the AddObservedFrame calls
    };
    // This is twenty identifiers, 1 through 0x14. For i = 9, the expected word is (9 >> 3) | ((9 &
    // 7) << 13) = 0x2001.
    const std::string k20 = "1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,10,11,12,13,14";
    std::vector<std::string> ids20;
    std::vector<uint32_t> data20;
    std::string registered20;
    for (uint32_t i = 1; i <= 20; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "%03X", i);
        ids20.push_back(id);
        data20.push_back(i);
        char call[64];
        std::snprintf(call, sizeof call, "ZARNDLL_AddObservedFrame(0, &%u, 0x%04X, 0, 0, 0)\n",
                      i - 1, (i >> 3) | ((i & 7) << 13));
        registered20 += call;
    }
    const std::string k21 = k20 + ",15";
    // Only the low 11 bits of an identifier reach the word: 0x1234 gives 0x8046, not 0x8246. The
    // ID column keeps up to 8 digits, so "123456789" shows as 23456789. A trailing comma faults
    // after two rows, "0x10A" is rejected whole, and a 21st identifier gives the limit message
    // with the first 20 kept.
    const Case kCases[] = {
        {"", {}, {}, nullptr, ""},
        {"1ff,a0",
         {"1FF", "0A0"},
         {0x1FF, 0xA0},
         nullptr,
         "ZARNDLL_AddObservedFrame(0, &0, 0xE03F, 0, 0, 0)\n"
         "ZARNDLL_AddObservedFrame(0, &1, 0x0014, 0, 0, 0)\n"},
        {"1234,FFFFFFFF",
         {"1234", "FFFFFFFF"},
         {0x1234, 0xFFFFFFFF},
         nullptr,
         "ZARNDLL_AddObservedFrame(0, &0, 0x8046, 0, 0, 0)\n"
         "ZARNDLL_AddObservedFrame(0, &1, 0xE0FF, 0, 0, 0)\n"},
        {"123456789",
         {"23456789"},
         {0x23456789},
         nullptr,
         "ZARNDLL_AddObservedFrame(0, &0, 0x20F1, 0, 0, 0)\n"},
        {"10A,200,",
         {"10A", "200"},
         {0x10A, 0x200},
         "Wrong format",
         "ZARNDLL_AddObservedFrame(0, &0, 0x4021, 0, 0, 0)\n"
         "ZARNDLL_AddObservedFrame(0, &1, 0x0040, 0, 0, 0)\n"},
        {"0x10A", {}, {}, "Wrong format", ""},
        {k20.c_str(), ids20, data20, nullptr, registered20},
        {k21.c_str(), ids20, data20, "Too many frames. Maximum 20", registered20},
    };
    Open();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        SetText(IDC_EDIT_OBSERVED, c.text);
        std::vector<CaughtWindow> boxes = ClickCatching(IDC_BTN_DOWNLOAD);
        // An ASSERT inside the loop ends the whole test at the first case that fails it.
        ASSERT_EQ(boxes.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(boxes[0].text, c.message);
        }
        Rows rows = ListRows(IDC_LIST_OBSERVED);
        ASSERT_EQ(rows.size(), c.ids.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i], (std::vector<std::string>{"", c.ids[i], "STD", "Rx", "", ""}));
            EXPECT_EQ(ItemData(IDC_LIST_OBSERVED, static_cast<int>(i)), c.data[i]);
        }
        std::string calls = Calls();
        // The slice between the clear and the transmit frame holds exactly this case's
        // AddObservedFrame calls, whatever precedes or follows them.
        size_t from = calls.find("ZARNDLL_ClearObservedFrames(0)\n");
        size_t to = calls.find("ZARNDLL_DefineTransmitFrame");
        ASSERT_NE(from, std::string::npos);
        ASSERT_NE(to, std::string::npos);
        from += std::string("ZARNDLL_ClearObservedFrames(0)\n").size();
        EXPECT_EQ(calls.substr(from, to - from), c.registered);
    }
}

} // namespace
