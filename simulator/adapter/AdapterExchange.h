// The hand-over between the bus on an slcan adapter and the port's thread:
// frames the adapter received (the inbox, stamped on the library's clock),
// the library's frames for it (the outbox), and the channel the bus wants
// (online or not, at the adapter's rate or not). Both boxes are bounded and
// count what they refuse; frames that come while the interface is offline
// are not kept.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/CanFrame.h"
#include "simulator/bus/HandOver.h"
#include "simulator/slcan/SlcanStamps.h"

namespace zarnsim {

class AdapterExchange {
  public:
    static constexpr size_t kInboxCapacity = 65536;
    static constexpr size_t kOutboxCapacity = 1024;

    // The port's side.
    void Deliver(const slcan::AdapterFrame& frame) { m_inbox.Put(frame); }
    void TakeOutgoing(std::vector<CanFrame>& into) { m_outbox.TakeAll(into); }
    uint64_t InboxDropped() const { return m_inbox.Dropped(); }
    // The channel the bus wants: 0 offline, 1 online at the adapter's rate,
    // 2 online at another rate.
    int WantedChannel() const { return m_channel.load(); }

    // The bus's side.
    void SetAccepting(bool accepting) { m_inbox.SetOpen(accepting); }
    void TakeReceived(std::vector<slcan::AdapterFrame>& into) { m_inbox.TakeAll(into); }
    bool Send(const CanFrame& frame) { return m_outbox.Put(frame); }
    void WantChannel(bool online, bool atAdaptersRate) {
        m_channel = !online ? 0 : atAdaptersRate ? 1 : 2;
    }
    // Wakes the bus's thread when a received frame came into an empty inbox.
    void SetBusWake(std::function<void()> wake) { m_inbox.SetWake(std::move(wake)); }

  private:
    HandOver<slcan::AdapterFrame> m_inbox{kInboxCapacity};
    HandOver<CanFrame> m_outbox{kOutboxCapacity, true};
    std::atomic<int> m_channel{0};
};

} // namespace zarnsim
