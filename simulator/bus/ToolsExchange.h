// The hand-over between the library's bus and the thread of its socketcand
// server: frames that outside tools put on the bus (the inbox, which the bus
// takes as frames of an outside node) and frames the bus carried (the outbox,
// for the tools). Both are bounded and count what they refuse.
//
//   bus running: Submit({frame 123, client 2, ready t}) -> true; the bus's
//   next TakeSubmitted hands it over, and once it went out Publish(it, 2, its
//   Unix time) lets the server give it to every client but 2.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "simulator/bus/BusFrame.h"
#include "simulator/bus/HandOver.h"

namespace zarnsim {

// A frame from outside: who sent it and when it was ready to go.
struct OutsideFrame {
    CanFrame frame;
    uint32_t client = 0;
    uint64_t readyNs = 0;
};

// A frame the bus carried; client is its sender from outside, 0 for any
// other. unixEndNs is the end of the frame on the PC's clock (Unix time).
struct PublishedFrame {
    TimedFrame timed;
    uint32_t client = 0;
    uint64_t unixEndNs = 0;
};

class ToolsExchange {
  public:
    static constexpr size_t kInboxCapacity = 1024;
    static constexpr size_t kOutboxCapacity = 65536;

    // Server side. False (and nothing kept) while the bus is not running or
    // the inbox is full.
    bool Submit(const OutsideFrame& frame) { return m_inbox.Put(frame); }
    // Moves the published frames into `into` (cleared first).
    void TakePublished(std::vector<PublishedFrame>& into) { m_outbox.TakeAll(into); }
    // Whether anyone wants the bus's frames; without listeners nothing is kept.
    // The first listener wakes the bus's thread, which sleeps long while
    // nobody hears the bus.
    void SetListening(bool listening);
    uint64_t OutboxDropped() const { return m_outbox.Dropped(); }
    // What hands the published frames to the tools at once (the server's
    // writes, which never wait for a socket); called on the bus's side after
    // each batch.
    void SetDelivery(std::function<void()> deliver);

    // Bus side.
    void SetBusRunning(bool running) { m_inbox.SetOpen(running); }
    // The bus stops: no tool's frame comes in any more, and those that came
    // since the last TakeSubmitted are moved into `left`.
    void StopBus(std::vector<OutsideFrame>& left) { m_inbox.CloseAndTake(left); }
    void TakeSubmitted(std::vector<OutsideFrame>& into) { m_inbox.TakeAll(into); }
    void Publish(const TimedFrame& frame, uint32_t client, uint64_t unixEndNs);
    // The batch is complete: the frames published since the last call go to
    // the tools now.
    void PublishDone();
    bool Listening() const { return m_listening.load(std::memory_order_relaxed); }
    // Wakes the bus's thread when a tool's frame came into an empty inbox or
    // the first tool began to listen.
    void SetBusWake(std::function<void()> wake);

    // Runs `call` holding both boxes' locks (a test seam).
    void RunLocked(const std::function<void()>& call) {
        m_inbox.RunLocked([&] { m_outbox.RunLocked(call); });
    }

  private:
    HandOver<OutsideFrame> m_inbox{kInboxCapacity};
    HandOver<PublishedFrame> m_outbox{kOutboxCapacity};
    std::atomic<bool> m_listening{false};
    std::mutex m_deliveryLock; // for m_deliver and m_busWake
    std::function<void()> m_deliver;
    std::function<void()> m_busWake;
    bool m_published = false; // since the last PublishDone; the bus's side only
};

} // namespace zarnsim
