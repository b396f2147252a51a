// A kind of real bus as the link's runner (LinkRunner.h) sees it: how to
// make its transport and a session for each connection, the words for what
// it says, and its part of the summary at the end. A socketcand server
// joined over TCP (socketcand/client/SocketcandClient.h); an slcan adapter
// on a COM port (slcan/SlcanAdapter.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "simulator/link/LinkSession.h"
#include "simulator/platform/LinkTransport.h"

namespace zarnsim {

class LinkKind {
  public:
    virtual ~LinkKind() = default;

    // What the link is called at the start of all it says: "socketcand
    // 192.168.1.20:29536", "slcan COM5".
    virtual std::string Name() const = 0;
    // A loss, said once: "connection lost (<reason>)"; "the adapter is gone (<reason>)".
    virtual std::string LossText(const std::string& reason) const = 0;
    // The outage still under way at the end: "the connection down".
    virtual std::string DownText() const = 0;
    // How long a connection has to come up: the first one by the end of the
    // library's Open, each later one from its start. 3 s; an slcan adapter
    // takes longer (a board its port resets is deaf for about 2 s).
    static constexpr uint64_t kDefaultOpenNs = 3'000'000'000;
    virtual uint64_t OpenNs() const { return kDefaultOpenNs; }

    virtual std::unique_ptr<net::LinkTransport> MakeTransport() = 0;
    // A session for a connection made at nowNs, to be up by upByNs; number
    // 1 for the first connection, one more for each after.
    virtual std::unique_ptr<LinkSession> NewSession(uint64_t nowNs, uint64_t upByNs,
                                                    uint32_t number) = 0;
    // The kind's part of the summary, after the frames received and an
    // outage still under way: "; skipped: 2 remote frames, …".
    virtual std::string SummaryPart() const = 0;
};

} // namespace zarnsim
