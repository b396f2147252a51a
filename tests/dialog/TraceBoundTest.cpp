// The trace list's bound: past 100,000 rows the oldest rows make room, as many
// as the fetch brings, the newest stay and the last row stays in view.
#include "tests/dialog/DialogTestSupport.h"

#include <commctrl.h>

#include <cstdio>

namespace {

using namespace online_data;

class TraceBoundTest : public DemoDialogTest {
  protected:
    void SetUp() override {
        DemoDialogTest::SetUp();
        GoOnline();
    }
    HWND TraceList() const { return Control(IDC_LIST_TRACE); }
    int TraceRows() const {
        return static_cast<int>(SendMessageA(TraceList(), LVM_GETITEMCOUNT, 0, 0));
    }
    std::string Cell(int row, int column) const {
        char text[64] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(TraceList(), LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // Rows as earlier fetches leave them, written straight into the list so
    // that the test need not make thousands of fetches: row n has the time
    // text "row n".
    void Prefill(int rows) {
        SendMessageA(TraceList(), WM_SETREDRAW, FALSE, 0);
        for (int row = 0; row < rows; ++row) {
            char text[32];
            std::snprintf(text, sizeof text, "row %d", row);
            LVITEMA item{};
            item.mask = LVIF_TEXT;
            item.iItem = row;
            item.pszText = text;
            SendMessageA(TraceList(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        }
        SendMessageA(TraceList(), WM_SETREDRAW, TRUE, 0);
    }
    // A direct trace fetch of 13 frames on identifiers base, base + 1, ...
    void FetchDirect(uint32_t base) {
        std::vector<FrameRecord> frames;
        for (uint32_t i = 0; i < 13; ++i)
            frames.push_back(MakeTestFrame(base + i, 0x01, 10u * i));
        Fetch(OnlineBufferBuilder().Trace(kDirectTraceKind, 0, frames), 1);
    }
    bool LastRowWhollyVisible() const {
        RECT client, item{};
        GetClientRect(TraceList(), &client);
        item.left = LVIR_BOUNDS;
        int last = TraceRows() - 1;
        if (!SendMessageA(TraceList(), LVM_GETITEMRECT, static_cast<WPARAM>(last),
                          reinterpret_cast<LPARAM>(&item)))
            return false;
        return item.top >= client.top && item.bottom <= client.bottom;
    }
};

TEST_F(TraceBoundTest, BelowTheBoundEveryRowStays) {
    Prefill(99987);
    FetchDirect(0x100); // exactly 100,000 rows
    EXPECT_EQ(TraceRows(), 100000);
    EXPECT_EQ(Cell(0, 0), "row 0");
    EXPECT_EQ(Cell(99999, 1), "10C");
    EXPECT_TRUE(LastRowWhollyVisible());
}

TEST_F(TraceBoundTest, PastTheBoundTheOldestRowsGoAndTheNewestStayInView) {
    Prefill(99990);
    FetchDirect(0x100); // rows 99,990 to 99,999 fill the list; three more pass it
    // The first three rows made room for the last three frames.
    ASSERT_EQ(TraceRows(), 100000);
    EXPECT_EQ(Cell(0, 0), "row 3");
    EXPECT_EQ(Cell(99986, 0), "row 99989");
    for (int i = 0; i < 13; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "%03X", 0x100 + i);
        EXPECT_EQ(Cell(99987 + i, 1), id) << "frame " << i;
    }
    EXPECT_EQ(Cell(99999, 0), "00:00:00.012");
    EXPECT_TRUE(LastRowWhollyVisible());

    // A full list stays full: each fetch's rows push out as many of the oldest.
    FetchDirect(0x200);
    EXPECT_EQ(TraceRows(), 100000);
    EXPECT_EQ(Cell(0, 0), "row 16");
    EXPECT_EQ(Cell(99986, 1), "10C");
    EXPECT_EQ(Cell(99999, 1), "20C");
    EXPECT_TRUE(LastRowWhollyVisible());
}

} // namespace
