// What the real buses the library reaches over a link have in common (a
// joined socketcand server's bus, an slcan adapter's bus): frames received
// over the link already happened, so they bypass any bus model, stamped on
// the library's clock by the kind; the library's own frames (the transmit
// frame, the periodic request, the tools' frames) go over the link, are
// stamped when they go (after the frames that waited) and shown as carried;
// the periodic request goes out on the interface's timer; its answers are the
// frames from the configured units' identifiers within a window after it.
// A kind implements the link's three steps: hand a frame to it, take what it
// received, stamp a frame of the library's.
//
//   class JoinedBus : public LinkedBus {
//       bool Forward(const CanFrame&) override;            // to the client's thread
//       void TakeFromLink(std::vector<TimedFrame>&) override; // stamped
//       uint64_t StampOwn(uint64_t nowNs) override;
//   };
#pragma once

#include <cstdint>
#include <vector>

#include "simulator/bus/LibraryBus.h"
#include "simulator/bus/RequestSequence.h"
#include "simulator/config/SimConfig.h"

namespace zarnsim {

class LinkedBus : public LibraryBus {
  public:
    explicit LinkedBus(const SimConfig& config);

    // A kind starts its link in Open after this, and ends it in Close before
    // CloseBus.
    bool Open(BusSink& sink) override;
    void GoOnline(uint64_t nowNs, const OnlineRate& rate) override;
    OfflineEdge GoOffline(uint64_t nowNs) override;
    void AdvanceTo(uint64_t nowNs) override;
    uint64_t NextEventNs() const override;
    uint64_t NextSendNs() const override;
    bool SendOwn(const BusFrame& frame, uint64_t nowNs) override;
    void SendToolFrame(const OutsideFrame& frame, uint64_t nowNs) override;
    void SwitchPeriodicRequest(const RequestDefinition* request, uint64_t periodNs,
                               uint64_t nowNs) override;
    BusFigures Figures() const override;

  protected:
    // The link's steps. Forward: false when the frame cannot go (the link's
    // outbox full, or the kind refuses it). TakeFromLink: the frames received
    // since the last call, in order, stamped on the library's clock.
    virtual bool Forward(const CanFrame& frame) = 0;
    virtual void TakeFromLink(std::vector<TimedFrame>& into) = 0;
    virtual uint64_t StampOwn(uint64_t nowNs) = 0;
    // Online or offline: the kind's link accepts frames, and its channel.
    virtual void LinkOnline(bool online, bool receiving) = 0;

    // For the kind's Close.
    void CloseBus() { m_sequence.Clear(); }
    bool Receiving() const { return m_receiving; }

  private:
    bool Carry(const BusFrame& frame, uint64_t nowNs, uint64_t& stampNs);
    void TakeReceived();
    void SendDueRequest(uint64_t nowNs);

    BusSink* m_sink = nullptr;
    PeriodicRequest m_request;
    RequestSequence m_sequence;
    std::vector<TimedFrame> m_received;
    bool m_receiving = false;
    uint64_t m_ownFramesLost = 0;
    uint64_t m_toolFramesLost = 0;
    uint64_t m_cyclesCut = 0;
};

} // namespace zarnsim
