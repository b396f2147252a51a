// The hand-over between the library's bus and the thread of its socketcand
// client when the bus is a remote one: frames received from the server (the
// inbox) and the library's own frames for it (the outbox). Either side only
// locks to move whole batches; both boxes are bounded and count what they
// refuse. Frames that arrive while the interface is offline are not kept.
//
//   online: Deliver({123 AA, server 1.5 s, received t, connection 1}) -> kept;
//   the bus's next TakeReceived hands it over. Send(frame) -> the client's
//   next TakeOutgoing writes it to the server.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/CanFrame.h"

namespace zarnsim {

// A frame from the remote server: its time there, when it reached the
// library (on the bus's clock) and over which connection (1 for the first, one
// more at each reconnection).
struct RemoteFrame {
    CanFrame frame;
    uint64_t serverNs = 0;
    uint64_t receivedNs = 0;
    uint32_t connection = 0;
};

class RemoteExchange {
  public:
    static constexpr size_t kInboxCapacity = 65536;
    static constexpr size_t kOutboxCapacity = 1024;

    // Client side. Deliver drops the frame while the interface is offline,
    // and counts it when the inbox is full.
    void Deliver(const RemoteFrame& frame);
    void TakeOutgoing(std::vector<CanFrame>& into);
    uint64_t InboxDropped() const { return m_inboxDropped.load(std::memory_order_relaxed); }

    // Bus side. Send is false (nothing kept) when the outbox is full.
    void SetAccepting(bool accepting);
    void TakeReceived(std::vector<RemoteFrame>& into);
    bool Send(const CanFrame& frame);

  private:
    std::mutex m_inboxLock;
    std::vector<RemoteFrame> m_inbox;
    bool m_accepting = false;
    std::atomic<uint64_t> m_inboxDropped{0};

    std::mutex m_outboxLock;
    std::vector<CanFrame> m_outbox;
};

} // namespace zarnsim
