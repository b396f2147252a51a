// The timer the bus's thread waits with in the DLL: a high-resolution
// waitable timer where Windows has one, else the 1 ms timer period, asked for
// only while online and given back after; either way a wait ends at its
// deadline, not before, or at once when woken.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "dll/WindowsWaiter.h"

namespace simdll {
namespace {

uint64_t PerformanceNs() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<uint64_t>(now.QuadPart) * 1'000'000'000ull /
           static_cast<uint64_t>(frequency.QuadPart);
}

// What the waiter asked of the system's timer calls.
std::vector<std::string> g_calls;
bool g_haveHighResolution = false;

HANDLE FakeCreateHighResolution() {
    g_calls.push_back("create high-resolution timer");
    return g_haveHighResolution ? CreateWaitableTimerA(nullptr, FALSE, nullptr) : nullptr;
}
UINT WINAPI FakeBeginPeriod(UINT ms) {
    g_calls.push_back("timeBeginPeriod(" + std::to_string(ms) + ")");
    return 0;
}
UINT WINAPI FakeEndPeriod(UINT ms) {
    g_calls.push_back("timeEndPeriod(" + std::to_string(ms) + ")");
    return 0;
}

TEST(SimDllTimer, AHighResolutionTimerWhereWindowsHasOneElseA1MsPeriodWhileOnline) {
    using Kind = zarnsim::WindowsWaiter::Kind;
    struct Case {
        bool highResolution;
        Kind kind;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true, Kind::HighResolution, {"create high-resolution timer"}},
        {false,
         Kind::OneMillisecondPeriod,
         {"create high-resolution timer", "timeBeginPeriod(1)", "timeEndPeriod(1)"}},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        g_haveHighResolution = c.highResolution;
        {
            zarnsim::WindowsWaiter waiter(
                PerformanceNs,
                zarnsim::TimerApi{FakeCreateHighResolution, FakeBeginPeriod, FakeEndPeriod});
            EXPECT_EQ(waiter.TimerKind(), c.kind);
            waiter.Online(true);
            waiter.Online(true); // once only
            waiter.WaitUntil(PerformanceNs() + 1'000'000);
            waiter.Online(false);
        }
        EXPECT_EQ(g_calls, c.calls) << (c.highResolution ? "high resolution" : "period");
    }
}

TEST(SimDllTimer, AWaitEndsAtItsDeadlineNotBeforeOrAtOnceWhenWoken) {
    zarnsim::WindowsWaiter waiter(PerformanceNs);
    std::printf("timer here: %s\n",
                waiter.TimerKind() == zarnsim::WindowsWaiter::Kind::HighResolution
                    ? "high resolution"
                    : "1 ms period");
    waiter.Online(true);
    for (const uint64_t waitNs : {2'000'000ull, 20'000'000ull}) {
        const uint64_t startNs = PerformanceNs();
        waiter.WaitUntil(startNs + waitNs);
        EXPECT_GE(PerformanceNs() - startNs, waitNs);
    }
    waiter.Wake(); // before the wait: it ends at once
    const uint64_t startNs = PerformanceNs();
    waiter.WaitUntil(startNs + 10'000'000'000ull);
    EXPECT_LT(PerformanceNs() - startNs, 5'000'000'000ull);
    waiter.Online(false);
}

} // namespace
} // namespace simdll
