// What the bus's own thread waits with: until a time on the library's clock
// (its next event), or until another thread wakes it (a tool's frame, a frame
// from a joined server, the end). Natively a condition variable
// (ConditionWaiter.h); in the DLL a waitable timer, as Windows rounds plain
// waits to its timer's 15.6 ms (dll/WindowsWaiter.h).
#pragma once

#include <cstdint>

namespace zarnsim {

class BusWaiter {
  public:
    static constexpr uint64_t kForever = ~0ull;

    virtual ~BusWaiter() = default;
    // From any thread, never blocking; a wake before the wait ends the next
    // wait at once.
    virtual void Wake() = 0;
    // On the bus's thread: returns at deadlineNs (the library's clock) or
    // when woken, whichever comes first; kForever waits for a wake only.
    virtual void WaitUntil(uint64_t deadlineNs) = 0;
    // The bus's thread runs from Go Online to Go Offline: what the waiter
    // needs only meanwhile (a finer timer) is taken and given back here.
    virtual void Online(bool online) { (void)online; }
};

} // namespace zarnsim
