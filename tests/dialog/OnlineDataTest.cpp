// Fetching online data: the Last Frame row, observed updates, the direct and
// buffered trace, the poll timer and "Clear".
#include "tests/dialog/DialogTestSupport.h"

namespace {

using namespace online_data;

// Trace block kinds other than 0, 1 and 2, which the reader takes at the
// steps of the other blocks.
constexpr uint8_t kDirect = 0x10;
// Parts of a buffered sequence carry these flags. kFirst starts a new pending sequence, dropping
// any earlier one. kLast shows the whole sequence in the trace list. A block with both flags is a
// complete sequence; a block with neither flag is a middle part.
constexpr uint8_t kBuffered = 0x11;
constexpr uint8_t kFirst = kFirstPartFlag;
constexpr uint8_t kLast = kLastPartFlag;

// Each test starts online, with the three observed rows of kStartRows already in the list.
class OnlineDataTest : public DemoDialogTest {
  protected:
    void SetUp() override {
        DemoDialogTest::SetUp();
        // Going online first lets Fetch and Tick reach the library without each test changing
        // state.
        GoOnline();
    }
    // `count` frames on identifiers base, base + 1, ... with 1 data byte each.
    static std::vector<FrameRecord> Frames(uint32_t base, int count) {
        std::vector<FrameRecord> frames;
        for (int i = 0; i < count; ++i)
            frames.push_back(MakeTestFrame(base + static_cast<uint32_t>(i), 0x01, 10u * i));
        return frames;
    }
    // The "ID" column of the trace list, top to bottom.
    std::vector<std::string> TraceIds() const {
        std::vector<std::string> ids;
        for (const auto& row : ListRows(IDC_LIST_TRACE))
            ids.push_back(row[1]);
        return ids;
    }
    // Builds the "ID" texts that TraceIds should return: three upper-case hex digits, so
    // Ids(0x20D, 2) gives "20D", "20E".
    static std::vector<std::string> Ids(uint32_t base, int count) {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            char id[8];
            std::snprintf(id, sizeof id, "%03X", base + static_cast<uint32_t>(i));
            ids.push_back(id);
        }
        return ids;
    }
    // The observed list can only be replaced while offline, so the helper leaves the online state,
    // downloads, and comes back. The final Calls() drops the state-change and download calls from
    // the log, so later Calls() checks only see fetches.
    void Download(const char* observedText) {
        Click(IDC_BTN_OFFLINE);
        SetText(IDC_EDIT_OBSERVED, observedText);
        ClickCatching(IDC_BTN_DOWNLOAD);
        Click(IDC_BTN_ONLINE);
        Calls();
    }
};

// The observed rows present after SetUp: identifier only, with empty time, data and marker
// columns.
const std::vector<std::string> kStartRows[] = {{"", "10A", "STD", "Rx", "", ""},
                                               {"", "200", "STD", "Rx", "", ""},
                                               {"", "300", "STD", "Rx", "", ""}};

TEST_F(OnlineDataTest, LastFrameRowIsAppendedOnceAndRewrittenForANewCounter) {
    // The time is in tenths of a millisecond and is cut, not rounded: 1234567 is 123456.7 ms,
    // shown as 00:02:03.456.
    FrameRecord first = MakeTestFrame(0x123, 0x83, 1234567, true, 0xA0);
    Fetch(OnlineBufferBuilder().LastFrame(0x0501, first), 1);
    Rows expected(std::begin(kStartRows), std::end(kStartRows));
    expected.push_back({"00:02:03.456", "123", "XTD", "Tx", "A0  A1  A2  ", "Last Frame"});
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED), expected);
    // The appended row's item data 0xFFFFFFFF is what marks it as the Last Frame row, unlike the
    // identifier kept on ordinary rows.
    EXPECT_EQ(ItemData(IDC_LIST_OBSERVED, 3), 0xFFFFFFFFu);

    // The same counter again: nothing is shown, even for another frame.
    Fetch(OnlineBufferBuilder().LastFrame(0x0501, MakeTestFrame(0x7FF, 0x00, 9)), 1);
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED), expected);

    // A new counter rewrites row 3 in place instead of appending: 123456789 tenths of a
    // millisecond is 12345.678 s, which is 03:25:45.678.
    Fetch(OnlineBufferBuilder().LastFrame(0x0502, MakeTestFrame(0x001, 0x00, 123456789)), 1);
    expected[3] = {"03:25:45.678", "001", "STD", "Rx", "", "Last Frame"};
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED), expected);
    // Each fetch is one get/release pair, including the one whose counter repeated and changed
    // nothing.
    EXPECT_EQ(Calls(), "ZARNDLL_GetOnlineData()\nZARNDLL_ReleaseOnlineData()\n"
                       "ZARNDLL_GetOnlineData()\nZARNDLL_ReleaseOnlineData()\n"
                       "ZARNDLL_GetOnlineData()\nZARNDLL_ReleaseOnlineData()\n");
}

TEST_F(OnlineDataTest, LastFrameGoesIntoAnObservedRowMarkedLikeIt) {
    // A downloaded row whose value is FFFFFFFF already carries the Last Frame mark, so the frame
    // fills that row. No row is appended.
    Download("10A,FFFFFFFF");
    Fetch(OnlineBufferBuilder().LastFrame(0x0601, MakeTestFrame(0x300, 0x01, 10)), 1);
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED),
              (Rows{{"", "10A", "STD", "Rx", "", ""},
                    {"00:00:00.001", "300", "STD", "Rx", "10  ", "Last Frame"}}));
}

TEST_F(OnlineDataTest, LastFrameIsRowZeroOfAnEmptyListAndADownloadRemovesIt) {
    // With an empty observed list, the Last Frame row becomes row 0.
    Download("");
    Fetch(OnlineBufferBuilder().LastFrame(0x0701, MakeTestFrame(0x10A, 0x00, 0)), 1);
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED),
              (Rows{{"00:00:00.000", "10A", "STD", "Rx", "", "Last Frame"}}));
    // The download replaces the list, so the Last Frame row is gone. The remembered counter 0x0701
    // stays, as the next two fetches show.
    Download("10A");
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED), (Rows{{"", "10A", "STD", "Rx", "", ""}}));
    // The counter shown before the download brings nothing back; a new one does.
    Fetch(OnlineBufferBuilder().LastFrame(0x0701, MakeTestFrame(0x10A, 0x00, 0)), 1);
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED).size(), 1u);
    Fetch(OnlineBufferBuilder().LastFrame(0x0702, MakeTestFrame(0x10A, 0x00, 0)), 1);
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED).size(), 2u);
}

TEST_F(OnlineDataTest, ObservedUpdatesRewriteTimeFormatAndDataOnly) {
    // Updates go by row index. Index 7 is past the three rows, so it changes nothing. 0xFFFFFFFF
    // tenths of a millisecond is about 119 hours, and the hours wrap to 23 in 23:18:16.729. The
    // last argument is the first data byte, counting up: 0x7D gives 7D 7E 7F.
    Fetch(OnlineBufferBuilder().ObservedUpdates(1, {MakeTestUpdate(0, 0x88, 0xFFFFFFFF, 0x01),
                                                    MakeTestUpdate(2, 0x73, 10000, 0x7D),
                                                    MakeTestUpdate(7, 0x01, 0)}),
          1);
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED),
              (Rows{{"23:18:16.729", "10A", "XTD", "Rx", "01  02  03  04  05  06  07  08  ", ""},
                    {"", "200", "STD", "Rx", "", ""},
                    {"00:00:01.000", "300", "STD", "Rx", "7D  7E  7F  ", ""}}));
    // The update rewrote row 0's format to XTD, but its item data stays the identifier 0x10A.
    EXPECT_EQ(ItemData(IDC_LIST_OBSERVED, 0), 0x10Au);
}

TEST_F(OnlineDataTest, ObservedUpdatesReachRowsOfBothKinds) {
    // Twenty rows let one fetch address rows through both update kinds: 17 rows in kind 1 and the
    // last three in kind 2.
    Download("1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,10,11,12,13,14");
    std::vector<ObservedUpdateRecord> kind1, kind2;
    for (uint8_t row = 0; row < 17; ++row)
        kind1.push_back(MakeTestUpdate(row, 0x01, 10u * row, row));
    for (uint8_t row = 17; row < 20; ++row)
        kind2.push_back(MakeTestUpdate(row, 0x01, 10u * row, row));
    Fetch(OnlineBufferBuilder().ObservedUpdates(1, kind1).ObservedUpdates(2, kind2), 2);
    Rows rows = ListRows(IDC_LIST_OBSERVED);
    ASSERT_EQ(rows.size(), 20u);
    for (int row = 0; row < 20; ++row) {
        char data[8];
        std::snprintf(data, sizeof data, "%02X  ", row);
        EXPECT_EQ(rows[row][4], data) << "row " << row;
    }
}

TEST_F(OnlineDataTest, DirectTraceAppendsRowsAndScrollsToTheLast) {
    // Two fetches of 13 direct records each append to the trace list, 26 rows in all. The last has
    // identifier 0x50C and time 12 × 10 = 120 tenths of a millisecond.
    Fetch(OnlineBufferBuilder().Trace(kDirect, 0, Frames(0x400, 13)), 1);
    Fetch(OnlineBufferBuilder().Trace(kDirect, 0, Frames(0x500, 13)), 1);
    EXPECT_EQ(TraceIds().size(), 26u);
    EXPECT_EQ(ListRows(IDC_LIST_TRACE)[25],
              (std::vector<std::string>{"00:00:00.012", "50C", "STD", "Rx", "10  "}));
    // The last row is wholly in view.
    HWND list = Control(IDC_LIST_TRACE);
    RECT client, item{};
    GetClientRect(list, &client);
    // LVM_GETITEMRECT reads which rectangle to return from the left field, so LVIR_BOUNDS must be
    // set before sending.
    item.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 25, reinterpret_cast<LPARAM>(&item)));
    EXPECT_GE(item.top, client.top);
    EXPECT_LE(item.bottom, client.bottom);
    // A top index above 0 shows the list actually scrolled, rather than the row fitting without
    // scrolling.
    EXPECT_GT(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0);
}

TEST_F(OnlineDataTest, BufferedTraceIsShownWhenItsLastPartArrives) {
    Fetch(OnlineBufferBuilder().Trace(kDirect, 0, Frames(0x100, 2)), 1);
    // A first part without the last flag is held back: the trace keeps the two direct rows, and
    // m_nTraceCount counts the 13 buffered records.
    Fetch(OnlineBufferBuilder().Trace(kBuffered, kFirst, Frames(0x200, 13)), 1);
    EXPECT_EQ(TraceIds(), Ids(0x100, 2));
    EXPECT_EQ(m_dialog->m_nTraceCount, 13);
    // The last part adds 5 records to the 13 held. The 18 buffered rows replace the direct rows
    // instead of following them, and the count returns to 0.
    Fetch(OnlineBufferBuilder().Trace(kBuffered, kLast, Frames(0x20D, 5)), 1);
    EXPECT_EQ(TraceIds(), Ids(0x200, 18));
    EXPECT_EQ(m_dialog->m_nTraceCount, 0);
}

TEST_F(OnlineDataTest, BufferedTraceCases) {
    struct Fetched {
        uint8_t flags;
        uint32_t base;
        int count;
    };
    struct Case {
        const char* name;
        std::vector<Fetched> fetches;
        std::vector<std::string> shown;
    };
    // Every case starts from three direct rows. Each checks the rows shown once the sequence
    // completes and that nothing stays buffered. In "beyond twenty dropped", 13 + 13 records leave
    // only the first 20 (0x300 to 0x313). In "first part restarts", the second first part discards
    // the three pending records.
    const Case kCases[] = {
        {"whole sequence in one block", {{kFirst | kLast, 0x300, 4}}, Ids(0x300, 4)},
        {"no records empties the list", {{kFirst | kLast, 0x300, 0}}, {}},
        {"beyond twenty dropped", {{kFirst, 0x300, 13}, {kLast, 0x30D, 13}}, Ids(0x300, 20)},
        {"middle part", {{kFirst, 0x300, 2}, {0, 0x302, 2}, {kLast, 0x304, 1}}, Ids(0x300, 5)},
        {"first part restarts", {{kFirst, 0x300, 3}, {kFirst | kLast, 0x400, 1}}, Ids(0x400, 1)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Cases run in sequence on one dialog, so each reseeds the list. A case whose final block
        // lacks kLast would otherwise leak buffered records into the next case.
        Fetch(OnlineBufferBuilder().Trace(kDirect, 0, Frames(0x100, 3)), 1);
        for (const Fetched& fetch : c.fetches)
            Fetch(OnlineBufferBuilder().Trace(kBuffered, fetch.flags,
                                              Frames(fetch.base, fetch.count)),
                  1);
        EXPECT_EQ(TraceIds(), c.shown);
        EXPECT_EQ(m_dialog->m_nTraceCount, 0);
    }
}

TEST_F(OnlineDataTest, BufferedFlagsActEvenWhenTheCountIsOverTheLimit) {
    // The count field is set to 14 while no records follow. The list still empties, because the
    // first-and-last flags apply even though no record is read.
    Fetch(OnlineBufferBuilder().Trace(kDirect, 0, Frames(0x100, 3)), 1);
    // A count of 14 cannot be in a block of at most 255 bytes: no record is read.
    Fetch(OnlineBufferBuilder().Trace(kBuffered, kFirst | kLast, {}, 14), 1);
    EXPECT_TRUE(TraceIds().empty());
}

TEST_F(OnlineDataTest, ClearInTheMiddleOfASequenceKeepsItBuffered) {
    Fetch(OnlineBufferBuilder().Trace(kDirect, 0, Frames(0x100, 3)), 1);
    Fetch(OnlineBufferBuilder().Trace(kBuffered, kFirst, Frames(0x200, 3)), 1);
    // "Clear" empties only the visible trace. It leaves the three pending buffered records and
    // their count alone.
    Click(IDC_BTN_CLEAR);
    EXPECT_TRUE(TraceIds().empty());
    EXPECT_EQ(m_dialog->m_nTraceCount, 3);
    // The three records held from before "Clear" come first, so the completed sequence is 0x200
    // through 0x204.
    Fetch(OnlineBufferBuilder().Trace(kBuffered, kLast, Frames(0x203, 2)), 1);
    EXPECT_EQ(TraceIds(), Ids(0x200, 5));
}

TEST_F(OnlineDataTest, AllFourBlocksOfOneFetch) {
    // One buffer carries all four block kinds. The last argument is the block count, matching the
    // four blocks built. An empty kind-2 update block changes nothing.
    Fetch(OnlineBufferBuilder()
              .LastFrame(0x0801, MakeTestFrame(0x0AB, 0x02, 20))
              .ObservedUpdates(1, {MakeTestUpdate(1, 0x01, 30, 0x11)})
              .ObservedUpdates(2, {})
              .Trace(kDirect, 0, Frames(0x600, 1)),
          4);
    Rows observed = ListRows(IDC_LIST_OBSERVED);
    ASSERT_EQ(observed.size(), 4u);
    EXPECT_EQ(observed[1],
              (std::vector<std::string>{"00:00:00.003", "200", "STD", "Rx", "11  ", ""}));
    // The Last Frame row is appended after the three start rows, at index 3.
    EXPECT_EQ(observed[3][5], "Last Frame");
    EXPECT_EQ(TraceIds(), Ids(0x600, 1));
}

TEST_F(OnlineDataTest, FailingOrEmptyFetchChangesNothingAndReleasesOnce) {
    Fetch(OnlineBufferBuilder().Trace(kDirect, 0, Frames(0x100, 1)), 1);
    Calls();
    Rows observed = ListRows(IDC_LIST_OBSERVED);
    OnlineBufferBuilder lastFrame = OnlineBufferBuilder().LastFrame(0x0901, MakeTestFrame(1, 0, 0));
    // A queued reply with a non-zero status makes the next fetch fail. "Get Online Data" still
    // releases the buffer once.
    Library().queueOnlineData(lastFrame.Bytes().data(), lastFrame.Bytes().size(), 1, 5);
    Click(IDC_BTN_GETDATA);
    Fetch(lastFrame, 0); // status 0, but no block
    EXPECT_EQ(Calls(), "ZARNDLL_GetOnlineData()\nZARNDLL_ReleaseOnlineData()\n"
                       "ZARNDLL_GetOnlineData()\nZARNDLL_ReleaseOnlineData()\n");
    // Every buffer handed out by the library has been released, for the failing fetch as well as
    // the blockless one.
    EXPECT_EQ(Library().outstandingBuffers(), 0);
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED), observed);
    EXPECT_EQ(TraceIds(), Ids(0x100, 1));
}

TEST_F(OnlineDataTest, TimerTicksFetchOnlyOnlineWithPollingOn) {
    // Polling starts off, so a tick while online fetches nothing.
    Tick();
    EXPECT_EQ(Calls(), ""); // polling off
    Click(IDC_BTN_TIMER);
    // The button text toggles between "Start Timer" and "Stop  Timer" (two spaces) with the
    // polling flag m_bTimerActive.
    EXPECT_EQ(Text(IDC_BTN_TIMER), "Stop  Timer");
    EXPECT_TRUE(m_dialog->m_bTimerActive);
    Tick();
    Tick();
    EXPECT_EQ(Calls(), "ZARNDLL_GetOnlineData()\nZARNDLL_ReleaseOnlineData()\n"
                       "ZARNDLL_GetOnlineData()\nZARNDLL_ReleaseOnlineData()\n");
    // "Get Online Data" fetches at once while polling.
    Click(IDC_BTN_GETDATA);
    EXPECT_EQ(Calls(), "ZARNDLL_GetOnlineData()\nZARNDLL_ReleaseOnlineData()\n");
    // Outside the online state a tick calls nothing, whatever the switch.
    Click(IDC_BTN_OFFLINE);
    // These Calls() results only clear the log of the state-change calls, so the next check sees
    // the tick alone.
    Calls();
    Tick();
    EXPECT_EQ(Calls(), "");
    Click(IDC_BTN_ONLINE);
    Calls();
    Tick();
    EXPECT_EQ(Calls(), "ZARNDLL_GetOnlineData()\nZARNDLL_ReleaseOnlineData()\n");
    Click(IDC_BTN_TIMER);
    EXPECT_EQ(Text(IDC_BTN_TIMER), "Start Timer");
    Tick();
    EXPECT_EQ(Calls(), "");
}

TEST_F(OnlineDataTest, TickInEveryOtherStateCallsNothing) {
    // Polling is switched on first and then the dialog is driven back to the uninitialised state.
    // A silent tick therefore comes from the state, not from polling being off.
    Click(IDC_BTN_TIMER);
    Click(IDC_BTN_OFFLINE);
    Click(IDC_BTN_CLOSE);
    Click(IDC_BTN_DEINIT);
    Calls();
    for (InterfaceState state :
         {STATE_UNINITIALISED, STATE_INITIALISED, STATE_OPENED, STATE_OFFLINE}) {
        // Setting m_nState directly reaches each state without state-change calls in the log.
        m_dialog->m_nState = state;
        Tick();
        EXPECT_EQ(Calls(), "") << "state " << state;
    }
}

} // namespace
