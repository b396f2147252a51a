// The hand-over between a real bus and its link's thread: frames received
// over the link (the inbox, for the bus), and the library's frames for the
// link with the channel the bus wants, in the order the bus gave them (the
// outbox), so that frames sent while online go out before the channel
// closes however soon it does. Both boxes are bounded and count the frames
// they refuse; a channel change is never refused (there is one per call of
// the library), so the outbox alone says what the channel is to be, in
// order. Frames that come while the interface is offline are not kept. The
// link's thread sleeps until it has work: the outbox wakes it.
//
//   online: Deliver({123 AA, received t}) -> kept; the bus's next TakeReceived hands it over.
//   WantChannel(Open), Send(frame), WantChannel(Closed)
//     -> the link's thread is woken and takes {Open, frame, Closed} in that order.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/CanFrame.h"
#include "simulator/link/LinkFrame.h"
#include "simulator/link/LinkSession.h"
#include "simulator/platform/HandOver.h"

namespace zarnsim {

// One thing for the link, in the bus's order: a frame of the library's, or
// the channel the bus wants from then on.
struct LinkOutgoing {
    bool isChannel = false;
    CanFrame frame;
    LinkChannel channel = LinkChannel::Closed;
};

class LinkExchange {
  public:
    static constexpr size_t kInboxCapacity = 65536;
    static constexpr size_t kOutboxCapacity = 1024;

    // The link's side. Deliver drops the frame while the interface is
    // offline, and counts it when the inbox is full.
    void Deliver(const LinkFrame& frame) { m_inbox.Put(frame); }
    void TakeOutgoing(std::vector<LinkOutgoing>& into) { m_outbox.TakeAll(into); }
    uint64_t InboxDropped() const { return m_inbox.Dropped(); }
    // What wakes the link's thread (from any thread, never blocking); empty
    // to stop.
    void SetLinkWake(std::function<void()> wake);

    // The bus's side. Send is false (nothing kept) when the outbox is full.
    void SetAccepting(bool accepting) { m_inbox.SetOpen(accepting); }
    void TakeReceived(std::vector<LinkFrame>& into) { m_inbox.TakeAll(into); }
    bool Send(const CanFrame& frame) { return m_outbox.Put(LinkOutgoing{false, frame, {}}); }
    void WantChannel(LinkChannel channel);
    // Wakes the bus's thread when a received frame came into an empty inbox.
    void SetBusWake(std::function<void()> wake) { m_inbox.SetWake(std::move(wake)); }

  private:
    HandOver<LinkFrame> m_inbox{kInboxCapacity};
    HandOver<LinkOutgoing> m_outbox{kOutboxCapacity, true};
    std::atomic<LinkChannel> m_channel{LinkChannel::Closed};
};

inline void LinkExchange::SetLinkWake(std::function<void()> wake) {
    m_outbox.SetWake(std::move(wake));
}

inline void LinkExchange::WantChannel(LinkChannel channel) {
    if (m_channel.exchange(channel) != channel) {
        m_outbox.PutPastCapacity(LinkOutgoing{true, CanFrame{}, channel});
    }
}

} // namespace zarnsim
