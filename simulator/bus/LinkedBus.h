// What the real buses the library reaches over a link have in common (a
// joined socketcand server's bus, an slcan adapter's bus): the link itself,
// run by a LinkRunner on the kind's transport and sessions, from Open to
// Close; frames received over it already happened, so they bypass any bus
// model, stamped on the library's clock by the kind; the library's own
// frames (the transmit frame, the periodic request, the tools' frames) go
// over the link, are stamped when they go (after the frames that waited) and
// shown as carried; the periodic request goes out on the interface's timer;
// its answers are the frames from the configured units' identifiers within
// a window after it. A kind gives its link (LinkKind) and stamps frames:
//
//   class JoinedBus : public LinkedBus {
//       uint64_t Stamp(const LinkFrame&) override;   // a received frame
//       uint64_t StampOwn(uint64_t nowNs) override;  // one of the library's
//   };
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simulator/bus/LibraryBus.h"
#include "simulator/bus/RequestSequence.h"
#include "simulator/config/SimConfig.h"
#include "simulator/link/LinkExchange.h"
#include "simulator/link/LinkRunner.h"

namespace zarnsim {

class LinkedBus : public LibraryBus {
  public:
    LinkedBus(const SimConfig& config, const BusServices& services, std::unique_ptr<LinkKind> kind);
    ~LinkedBus() override;

    // Starts the link: false when it could not be had (it said why).
    bool Open(BusSink& sink) override;
    void Close() override;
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
    // A received frame's stamp on the library's clock, and that of one of
    // the library's frames going out now; stamps never go back.
    virtual uint64_t Stamp(const LinkFrame& frame) = 0;
    virtual uint64_t StampOwn(uint64_t nowNs) = 0;
    // Hands a frame of the library's to the link; false when it cannot go
    // (the link's outbox full; a kind may refuse frames of its own).
    virtual bool Forward(const CanFrame& frame) { return m_exchange.Send(frame); }
    // Says the kind's own words after the link's name: "slcan COM5: <text>".
    void Say(const std::string& text) const;
    // From an Open that succeeded to Close.
    bool Linked() const { return m_linked; }

  private:
    bool Carry(const BusFrame& frame, uint64_t nowNs, uint64_t& stampNs);
    void TakeReceived();
    void SendDueRequest(uint64_t nowNs);

    BusServices m_services;
    std::unique_ptr<LinkKind> m_kind;
    LinkExchange m_exchange;
    LinkRunner m_runner;
    bool m_linked = false;
    BusSink* m_sink = nullptr;
    PeriodicRequest m_request;
    RequestSequence m_sequence;
    std::vector<LinkFrame> m_linkFrames;
    bool m_receiving = false;
    uint64_t m_ownFramesLost = 0;
    uint64_t m_toolFramesLost = 0;
    uint64_t m_cyclesCut = 0;
};

} // namespace zarnsim
