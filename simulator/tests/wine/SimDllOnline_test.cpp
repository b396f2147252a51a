// The DLL online in real time: what each fetch brings, read back by the demo's
// reader without a fault.
#include <windows.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "SimDllTestSupport.h"

namespace simdll {
namespace {

using S = zarnsim::SimStatus;

class SimDllOnline : public SimDllTest {};

void ExpectWellFormed(const OnlineData& data, uint16_t blockCount) {
    EXPECT_EQ(data.blocksTaken, blockCount);
    EXPECT_NE(data.end, ReadEnd::ShortBlock);
    EXPECT_NE(data.end, ReadEnd::PastEnd);
}

TEST_F(SimDllOnline, FetchesBringLastFrameObservedRowsAndTrace) {
    BringTo(Phase::Online);
    Sleep(150);
    Fetched fetched = Fetch();
    ASSERT_EQ(fetched.status, S::Ok);
    ExpectWellFormed(fetched.data, fetched.blockCount);
    ASSERT_TRUE(fetched.data.lastFrame);
    EXPECT_NE(fetched.data.lastFrame->frameCounter, 0);
    ASSERT_TRUE(fetched.data.observedKind1);
    // 10A and 200 come every 10 and 20 ms, 300 every 100 ms: all three rows.
    EXPECT_EQ(fetched.data.observedKind1->recordsRead, 3u);

    ASSERT_EQ(AsStatus(ZARNDLL_SendFrame(0, 1)), S::Ok);
    Sleep(20);
    fetched = Fetch();
    ASSERT_EQ(fetched.status, S::Ok);
    ExpectWellFormed(fetched.data, fetched.blockCount);
    ASSERT_TRUE(fetched.data.trace);
    EXPECT_EQ(fetched.data.trace->mode, TraceMode::Direct);
    ASSERT_EQ(fetched.data.trace->recordsRead, 1u);
    EXPECT_EQ(IdentifierOf(fetched.data.trace->records[0]), 0x123u);
    EXPECT_EQ(DirectionOf(fetched.data.trace->records[0]), FrameDirection::Transmitted);
}

TEST_F(SimDllOnline, PeriodicRequestArrivesAsBufferedTrace) {
    UseConfig("unit1_faults = 0301 0420 0171 0300 0302 0303 0304\n"
              "unit2_faults = C073 C074 C075\n"
              "unit3_faults = 1000\n");
    BringTo(Phase::Online);
    ASSERT_EQ(AsStatus(ZARNDLL_DefineRequest(0x101, 0xFE, 0xA9, 1)), S::Ok);
    ASSERT_EQ(AsStatus(ZARNDLL_DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12)), S::Ok);
    Sleep(10);
    ASSERT_EQ(AsStatus(ZARNDLL_SetPeriodicRequest(1, 2000)), S::Ok);
    // 1 request + 8 + 4 + 2 answers = 15 frames: a first part of 13, a last of 2.
    size_t frames = 0;
    bool first = false;
    bool last = false;
    for (int poll = 0; poll < 30 && !last; ++poll) {
        Sleep(100);
        const Fetched fetched = Fetch();
        ASSERT_EQ(fetched.status, S::Ok);
        ExpectWellFormed(fetched.data, fetched.blockCount);
        if (fetched.data.trace && fetched.data.trace->mode == TraceMode::Buffered) {
            first = first || fetched.data.trace->firstPart;
            last = fetched.data.trace->lastPart;
            frames += fetched.data.trace->recordsRead;
        }
    }
    EXPECT_TRUE(first);
    EXPECT_TRUE(last);
    EXPECT_EQ(frames, 15u);
    EXPECT_EQ(AsStatus(ZARNDLL_SetPeriodicRequest(0, 0)), S::Ok);
}

TEST_F(SimDllOnline, WrongBitRateHearsNothing) {
    BringTo(Phase::Online, 0x49C1); // 250 kbit/s on a 500 kbit/s bus
    Sleep(150);
    const Fetched fetched = Fetch();
    ASSERT_EQ(fetched.status, S::Ok);
    EXPECT_EQ(fetched.blockCount, 0u);
}

// A replayed log takes the place of the virtual nodes: only its identifiers
// reach the observed rows (10A and 200, not 300). A real capture's oddities
// replay too: the remote frame is skipped, the frame stamped back is sent
// right after the one before it, the cut last line is ignored.
TEST_F(SimDllOnline, ReplayedLogsReachTheObservedRows) {
    struct Case {
        const char* name;
        const char* file;
        const char* log;
        const char* config;
        std::vector<uint8_t> row0Data; // the latest frame of 10A
    };
    const Case cases[] = {
        {"looped log",
         "zarnapi_sim_replay.log",
         "(1436509052.249713) can0 10A#DEADBEEF\n"
         "(1436509052.259713) can0 200#0102\n",
         "replay = zarnapi_sim_replay.log\nreplay_loop = yes\n",
         {0xDE, 0xAD, 0xBE, 0xEF}},
        {"real capture",
         "zarnapi_sim_car.log",
         "(1436509052.249713) can0 10A#DEADBEEF\n"
         "(1436509052.250000) can0 7DF#R\n"
         "(1436509052.259713) can0 200#0102\n"
         "(1436509052.259000) can0 10A#0304\n"
         "(1436509052.26",
         "replay = zarnapi_sim_car.log\n",
         {0x03, 0x04}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(TempFile(c.file), std::ios::binary) << c.log;
        UseConfig(c.config);
        BringTo(Phase::Online);
        Sleep(150);
        const Fetched fetched = Fetch();
        ASSERT_EQ(fetched.status, S::Ok);
        ExpectWellFormed(fetched.data, fetched.blockCount);
        ASSERT_TRUE(fetched.data.observedKind1);
        ASSERT_EQ(fetched.data.observedKind1->recordsRead, 2u); // 10A and 200, not 300
        const ObservedUpdateRecord& row0 = fetched.data.observedKind1->records[0];
        EXPECT_EQ(RowIndexOf(row0), 0);
        ASSERT_EQ(DataByteCountOf(row0), c.row0Data.size());
        EXPECT_EQ(std::memcmp(DataOf(row0), c.row0Data.data(), c.row0Data.size()), 0);
        SetUp(); // back to uninitialised for the next log
    }
}

TEST_F(SimDllOnline, ManyFetchesAllReadBackWhole) {
    BringTo(Phase::Online);
    ASSERT_EQ(AsStatus(ZARNDLL_DefineRequest(0x101, 0xFE, 0xA9, 1)), S::Ok);
    ASSERT_EQ(AsStatus(ZARNDLL_DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12)), S::Ok);
    ASSERT_EQ(AsStatus(ZARNDLL_SetPeriodicRequest(1, 100)), S::Ok);
    uint16_t previousCounter = 0;
    for (int poll = 0; poll < 40; ++poll) {
        ZARNDLL_SendFrame(0, 1 + poll % 16);
        Sleep(25);
        const Fetched fetched = Fetch();
        ASSERT_EQ(fetched.status, S::Ok) << poll;
        ExpectWellFormed(fetched.data, fetched.blockCount);
        if (fetched.data.lastFrame) {
            EXPECT_NE(fetched.data.lastFrame->frameCounter, 0);
            EXPECT_NE(fetched.data.lastFrame->frameCounter, previousCounter);
            previousCounter = fetched.data.lastFrame->frameCounter;
        }
    }
}

} // namespace
} // namespace simdll
