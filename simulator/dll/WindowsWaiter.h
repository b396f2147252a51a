// The bus thread's waiter in the DLL: an event for the wake-ups and a
// waitable timer for the deadline. Windows rounds plain waits up to its timer
// period (15.6 ms unless some program asked for less); a high-resolution
// waitable timer (Windows 10 1803 and later) waits to the deadline. Where
// there is none, the timer period is set to 1 ms while the bus's thread runs
// (online) and given back after. Wine rounds no waits: the Windows path is
// not measured here.
//
//   WindowsWaiter waiter(clock);             // Kind(): HighResolution where Windows has it
//   waiter.Online(true);                     // OneMillisecondPeriod: timeBeginPeriod(1)
//   waiter.WaitUntil(clock() + 2 ms);        // returns at the deadline, or at Wake()
//   waiter.Online(false);                    // timeEndPeriod(1)
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "simulator/library/BusWaiter.h"

namespace zarnsim {

// The calls that decide which timer the waiter takes; tests put others in.
struct TimerApi {
    // A high-resolution waitable timer; null where Windows has none.
    HANDLE (*createHighResolutionTimer)();
    UINT(WINAPI* beginPeriod)(UINT milliseconds); // timeBeginPeriod
    UINT(WINAPI* endPeriod)(UINT milliseconds);   // timeEndPeriod
};

TimerApi SystemTimerApi();

class WindowsWaiter : public BusWaiter {
  public:
    enum class Kind { HighResolution, OneMillisecondPeriod };

    explicit WindowsWaiter(std::function<uint64_t()> clock, const TimerApi& api = SystemTimerApi());
    ~WindowsWaiter() override;
    WindowsWaiter(const WindowsWaiter&) = delete;
    WindowsWaiter& operator=(const WindowsWaiter&) = delete;

    Kind TimerKind() const { return m_kind; }

    void Wake() override;
    void WaitUntil(uint64_t deadlineNs) override;
    void Online(bool online) override;

  private:
    std::function<uint64_t()> m_clock;
    TimerApi m_api;
    Kind m_kind;
    HANDLE m_wake;  // auto-reset event
    HANDLE m_timer; // synchronization timer
    bool m_periodSet = false;
};

} // namespace zarnsim
