// The DLL online in real time: what each fetch brings, read back by the demo's
// reader without a fault.
#include <windows.h>

#include <cstring>
#include <fstream>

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

TEST_F(SimDllOnline, ReplayedLogTakesThePlaceOfTheVirtualNodes) {
    const std::string log = TempFile("zarnapi_sim_replay.log");
    std::ofstream(log, std::ios::binary) << "(1436509052.249713) can0 10A#DEADBEEF\n"
                                            "(1436509052.259713) can0 200#0102\n";
    UseConfig("replay = zarnapi_sim_replay.log\nreplay_loop = yes\n");
    BringTo(Phase::Online);
    Sleep(150);
    const Fetched fetched = Fetch();
    ASSERT_EQ(fetched.status, S::Ok);
    ExpectWellFormed(fetched.data, fetched.blockCount);
    ASSERT_TRUE(fetched.data.observedKind1);
    ASSERT_EQ(fetched.data.observedKind1->recordsRead, 2u); // 10A and 200, not 300
    const ObservedUpdateRecord& row0 = fetched.data.observedKind1->records[0];
    EXPECT_EQ(RowIndexOf(row0), 0);
    const uint8_t expected[] = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_EQ(DataByteCountOf(row0), 4u);
    EXPECT_EQ(std::memcmp(DataOf(row0), expected, 4), 0);
}

TEST_F(SimDllOnline, RealCaptureWithRemoteFramesStepsBackAndACutLineReplays) {
    const std::string log = TempFile("zarnapi_sim_car.log");
    std::ofstream(log, std::ios::binary) << "(1436509052.249713) can0 10A#DEADBEEF\n"
                                            "(1436509052.250000) can0 7DF#R\n"
                                            "(1436509052.259713) can0 200#0102\n"
                                            "(1436509052.259000) can0 10A#0304\n"
                                            "(1436509052.26";
    UseConfig("replay = zarnapi_sim_car.log\n");
    BringTo(Phase::Online);
    Sleep(150);
    const Fetched fetched = Fetch();
    ASSERT_EQ(fetched.status, S::Ok);
    ExpectWellFormed(fetched.data, fetched.blockCount);
    ASSERT_TRUE(fetched.data.observedKind1);
    ASSERT_EQ(fetched.data.observedKind1->recordsRead, 2u); // 10A and 200
    const ObservedUpdateRecord& row0 = fetched.data.observedKind1->records[0];
    EXPECT_EQ(RowIndexOf(row0), 0);
    ASSERT_EQ(DataByteCountOf(row0), 2u); // the frame stamped back, sent after 200
    EXPECT_EQ(DataOf(row0)[0], 0x03);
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
