// The bus on its own clock, driven by hand: the simulated interface's thread
// with a waiter that, in place of waiting, moves a manual clock to the
// deadline it was given. So the thread's logic runs as it does in the DLL, in
// simulated time and without a call of the demo: each wake brings the bus up
// to the deadline, frames reach the tools as they end, the periodic request
// goes out every period, and no two wakes come closer than 1 ms.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "control/SettingsDownload.h"
#include "simulator/library/SimulatedInterface.h"
#include "simulator/tests/support/ListeningTool.h"
#include "simulator/tests/support/SimTestSupport.h"

namespace zarnsim {
namespace {

constexpr uint64_t kMs = 1'000'000;

// A clock the waiter moves: the thread and the test read it at once.
struct SharedClock {
    std::atomic<uint64_t> nowNs{1'000 * kMs};
    uint64_t operator()() const { return nowNs.load(); }
};

// Jumps the clock to each deadline instead of waiting, for `spanNs` from its
// making; then waits for real until woken (the end). Held, it jumps nothing
// until released: the test's calls come first.
class JumpingWaiter : public BusWaiter {
  public:
    JumpingWaiter(SharedClock& clock, uint64_t spanNs, bool held)
        : m_clock(clock), m_untilNs(clock() + spanNs), m_held(held) {}

    void Release() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_held = false;
        m_changed.notify_all();
    }

    void Wake() override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_woken = true;
        m_changed.notify_all();
    }
    void WaitUntil(uint64_t deadlineNs) override {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return !m_held; });
        if (deadlineNs <= m_untilNs) {
            deadlines.push_back(deadlineNs);
            if (deadlineNs > m_clock.nowNs) {
                m_clock.nowNs = deadlineNs;
            }
            m_changed.notify_all();
            return;
        }
        m_done = true;
        m_changed.notify_all();
        m_changed.wait(hold, [this] { return m_woken; });
        m_woken = false;
    }
    // Until the thread has used up its wakes.
    void AwaitDone() {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return m_done; });
    }

    std::vector<uint64_t> deadlines;

  private:
    SharedClock& m_clock;
    const uint64_t m_untilNs;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held;
    bool m_woken = false;
    bool m_done = false;
};

struct DeviceOnItsClock {
    DeviceOnItsClock(SimConfig configuration, uint64_t spanNs, bool held = false)
        : config(std::move(configuration)), waiter(new JumpingWaiter(clock, spanNs, held)),
          device(
              std::ref(clock),
              [this] {
                  return ConfigLoad{config, {}};
              },
              &tool, {}, std::unique_ptr<BusWaiter>(waiter)) {
        config.toolsServer = Endpoint{"127.0.0.1", 0};
    }
    ~DeviceOnItsClock() { device.GoOffline(0); }

    SharedClock clock;
    SimConfig config;
    ListeningTool tool;
    JumpingWaiter* waiter;
    SimulatedInterface device;
};

TEST(BusThread, TheBusMovesWithoutCallsAndNoTwoWakesComeWithin1Ms) {
    DeviceOnItsClock t(SimConfig{}, 2000 * kMs);
    int32_t handle = 0;
    ASSERT_EQ(t.device.Init("ZARN32.DLL"), SimStatus::Ok);
    ASSERT_EQ(t.device.Open(5, 0, 0, 0, &handle), SimStatus::Ok);
    DownloadSettings(t.device, {3, 0x49C0}, {0x10A});
    const uint64_t onlineNs = t.clock();
    ASSERT_EQ(t.device.GoOnline(), SimStatus::Ok);
    t.waiter->AwaitDone(); // no call meanwhile

    const std::vector<PublishedFrame> frames = t.tool.Take();
    const uint64_t spanNs = t.clock() - onlineNs;
    // The virtual nodes' 243 frames a second, every one of them, in order.
    EXPECT_GT(frames.size(), spanNs / 1'000'000 * 230 / 1000);
    for (size_t i = 1; i < frames.size(); ++i) {
        ASSERT_LE(frames[i - 1].timed.endNs, frames[i].timed.endNs);
    }
    for (size_t i = 1; i < t.waiter->deadlines.size(); ++i) {
        ASSERT_GE(t.waiter->deadlines[i], t.waiter->deadlines[i - 1] + kMs) << "wake " << i;
    }
    // At this bus, a wake a frame: about as many wakes as frames, never more.
    EXPECT_LE(t.waiter->deadlines.size(), frames.size() + 1);
    EXPECT_EQ(t.device.GoOffline(0), SimStatus::Ok);
    EXPECT_FALSE(t.device.BusThreadRunning());
}

TEST(BusThread, ThePeriodicRequestGoesOutEveryPeriodWithoutCalls) {
    SimConfig config;
    config.virtualNodes = false;
    DeviceOnItsClock t(config, 7000 * kMs, true);
    int32_t handle = 0;
    ASSERT_EQ(t.device.Init("ZARN32.DLL"), SimStatus::Ok);
    ASSERT_EQ(t.device.Open(5, 0, 0, 0, &handle), SimStatus::Ok);
    DownloadSettings(t.device, {3, 0x49C0}, std::vector<uint32_t>{});
    ASSERT_EQ(t.device.GoOnline(), SimStatus::Ok);
    ASSERT_EQ(t.device.DefineRequest(0x101, 0xFE, 0xA9, 0), SimStatus::Ok);
    ASSERT_EQ(t.device.DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12), SimStatus::Ok);
    const uint64_t onNs = t.clock();
    ASSERT_EQ(t.device.SetPeriodicRequest(1, 2000), SimStatus::Ok);
    t.waiter->Release();
    t.waiter->AwaitDone();

    std::vector<uint64_t> requestEnds;
    size_t answers = 0;
    for (const PublishedFrame& frame : t.tool.Take()) {
        if (frame.timed.frame.id == 0x101) {
            requestEnds.push_back(frame.timed.endNs);
        } else {
            ++answers;
        }
    }
    // 7 s: a cycle at 0, 2, 4 and 6 s, each ending within a frame's time
    // after its due time, each answered by the units.
    ASSERT_EQ(requestEnds.size(), 4u);
    for (size_t i = 0; i < requestEnds.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(requestEnds[i] - onNs), static_cast<double>(i) * 2e9,
                    0.5e6);
    }
    EXPECT_EQ(answers, requestEnds.size() * 6);
    // The buffered sequences wait for the next fetch, as the demo polls.
    const OnlineData data = FetchOnlineData(t.device);
    ASSERT_TRUE(data.trace);
    EXPECT_EQ(data.trace->mode, TraceMode::Buffered);
    EXPECT_EQ(IdentifierOf(data.trace->records[0]), 0x101u);
}

} // namespace
} // namespace zarnsim
