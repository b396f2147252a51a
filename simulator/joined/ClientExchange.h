// The hand-over between the joined bus and the thread of its socketcand
// client: frames received from the server (the inbox) and the library's own
// frames for it (the outbox). Both are bounded and count what they refuse.
// Frames that arrive while the interface is offline are not kept.
//
//   online: Deliver({123 AA, server 1.5 s, received t, connection 1}) -> kept;
//   the bus's next TakeReceived hands it over. Send(frame) -> the client's
//   next TakeOutgoing writes it to the server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/CanFrame.h"
#include "simulator/bus/HandOver.h"

namespace zarnsim {

// A frame from the joined server: its time there, when it reached the
// library (on the library's clock) and over which connection (1 for the
// first, one more at each reconnection).
struct ServerFrame {
    CanFrame frame;
    uint64_t serverNs = 0;
    uint64_t receivedNs = 0;
    uint32_t connection = 0;
};

class ClientExchange {
  public:
    static constexpr size_t kInboxCapacity = 65536;
    static constexpr size_t kOutboxCapacity = 1024;

    // Client side. Deliver drops the frame while the interface is offline,
    // and counts it when the inbox is full.
    void Deliver(const ServerFrame& frame) { m_inbox.Put(frame); }
    void TakeOutgoing(std::vector<CanFrame>& into) { m_outbox.TakeAll(into); }
    uint64_t InboxDropped() const { return m_inbox.Dropped(); }
    // Wakes the client's thread when the bus sent into an empty outbox.
    void SetClientWake(std::function<void()> wake) { m_outbox.SetWake(std::move(wake)); }

    // Bus side. Send is false (nothing kept) when the outbox is full.
    void SetAccepting(bool accepting) { m_inbox.SetOpen(accepting); }
    void TakeReceived(std::vector<ServerFrame>& into) { m_inbox.TakeAll(into); }
    bool Send(const CanFrame& frame) { return m_outbox.Put(frame); }
    // Wakes the bus's thread when a received frame came into an empty inbox.
    void SetBusWake(std::function<void()> wake) { m_inbox.SetWake(std::move(wake)); }

  private:
    HandOver<ServerFrame> m_inbox{kInboxCapacity};
    HandOver<CanFrame> m_outbox{kOutboxCapacity, true};
};

} // namespace zarnsim
