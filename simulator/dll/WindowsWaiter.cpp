#include "dll/WindowsWaiter.h"

#include <mmsystem.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace zarnsim {

namespace {

HANDLE CreateHighResolutionTimer() {
    return CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                  TIMER_ALL_ACCESS);
}

} // namespace

TimerApi SystemTimerApi() {
    return TimerApi{CreateHighResolutionTimer, timeBeginPeriod, timeEndPeriod};
}

WindowsWaiter::WindowsWaiter(std::function<uint64_t()> clock, const TimerApi& api)
    : m_clock(std::move(clock)), m_api(api), m_wake(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
    m_timer = m_api.createHighResolutionTimer();
    m_kind = Kind::HighResolution;
    if (m_timer == nullptr) {
        m_timer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
        m_kind = Kind::OneMillisecondPeriod;
    }
}

WindowsWaiter::~WindowsWaiter() {
    Online(false);
    if (m_timer != nullptr) {
        CloseHandle(m_timer);
    }
    if (m_wake != nullptr) {
        CloseHandle(m_wake);
    }
}

void WindowsWaiter::Wake() {
    SetEvent(m_wake);
}

void WindowsWaiter::WaitUntil(uint64_t deadlineNs) {
    if (deadlineNs == kForever || m_timer == nullptr) {
        WaitForSingleObject(m_wake, deadlineNs == kForever ? INFINITE : 1);
        return;
    }
    const uint64_t nowNs = m_clock();
    if (deadlineNs <= nowNs) {
        return;
    }
    LARGE_INTEGER due;
    // Relative, in 100 ns units, rounded up so as never to wake early.
    due.QuadPart = -static_cast<LONGLONG>((deadlineNs - nowNs + 99) / 100);
    if (!SetWaitableTimer(m_timer, &due, 0, nullptr, nullptr, FALSE)) {
        WaitForSingleObject(m_wake, 1);
        return;
    }
    const HANDLE handles[] = {m_wake, m_timer};
    WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    CancelWaitableTimer(m_timer);
}

void WindowsWaiter::Online(bool online) {
    if (m_kind != Kind::OneMillisecondPeriod || online == m_periodSet) {
        return;
    }
    if (online) {
        m_periodSet = m_api.beginPeriod(1) == TIMERR_NOERROR;
    } else {
        m_api.endPeriod(1);
        m_periodSet = false;
    }
}

} // namespace zarnsim
