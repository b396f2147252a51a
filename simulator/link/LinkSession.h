// One connection's conversation with a real bus, without I/O: what a kind of
// bus gives the link's runner (LinkRunner.h) for each connection it makes.
// Bytes go in with the time they came; commands to write, frames received
// and things to say come out. Time comes in with every call, so a session
// runs in tests without a clock or a transport.
//
//   session.NextWrite(out, t)  -> "< open can0 >" (a socketcand handshake), "C\r" (an slcan open)
//   session.Received("< ok >", t); session.Up() once the handshake or the open is done
//   session.Send(frame)        -> queued as the kind writes it
//   session.TakeFrames(v)      -> the frames received, in order
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/CanFrame.h"
#include "simulator/link/LinkFrame.h"

namespace zarnsim {

// The channel the bus wants: closed (offline), open (online at the bus's
// rate), or online at another rate (closed: a wrong rate would disturb a
// live bus). Kinds without a channel of their own ignore it.
enum class LinkChannel { Closed, Open, OtherRate };

class LinkSession {
  public:
    virtual ~LinkSession() = default;

    virtual void Received(std::string_view bytes, uint64_t nowNs) = 0;
    // Deadlines: answers not come in time, a silent link, status polls.
    virtual void Tick(uint64_t nowNs) = 0;
    // When Tick has something to check next; UINT64_MAX for nothing.
    virtual uint64_t NextCheckNs() const = 0;
    // The next piece to write into `out` (cleared first); false when none.
    virtual bool NextWrite(std::string& out, uint64_t nowNs) = 0;

    // The handshake or the open is done: frames go both ways.
    virtual bool Up() const = 0;
    // The session cannot go on; FailReason says why.
    virtual bool Failed() const = 0;
    virtual const std::string& FailReason() const = 0;

    // A frame of the library's, while up; what the kind refuses it counts.
    virtual void Send(const CanFrame& frame) = 0;
    // The channel the bus wants now, while up.
    virtual void FollowChannel(LinkChannel /*wanted*/, uint64_t /*nowNs*/) {}

    // The frames received since the last call, in order, moved into `into`
    // (cleared first).
    virtual void TakeFrames(std::vector<LinkFrame>& into) = 0;
    // What to say since the last call (after the link's name), moved into
    // `into` (cleared first).
    virtual void TakeSaid(std::vector<std::string>& into) = 0;

    // The end of the session: what to write before the link closes (an
    // slcan channel closed), and its counts added to the kind's for the
    // summary.
    virtual void End(uint64_t nowNs) = 0;
};

} // namespace zarnsim
