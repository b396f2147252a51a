// The library as a client of a socketcand server: one connection's
// conversation, without the socket. Time comes in with every call, so the
// whole of it runs in tests without a clock.
//
//   ServerSession s("can0", now, now + 3 s)
//   Received("< hi >")          -> NextWrite: "< open can0 >"
//   Received("< ok >")          -> NextWrite: "< rawmode >"
//   Received("< ok >")          -> Raw(); Send(frame 123 AA) -> NextWrite: "< send 123 1 AA >"
//   Received("< frame 123 1.5 AA >") -> TakeFrames: 0x123 AA, server time 1.5 s
//   Received("< error could not open bus >") while opening -> Failed(), the reason with it
//   5 s without a byte -> NextWrite: "< echo >"; 2 s more without one -> Failed()
// `< rtr … >`, `< error … >` in raw mode and frames of more than 8 data bytes
// are skipped and counted. A line of more than 1 KB without '>' or a byte
// that is not text fails the connection.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/CanFrame.h"
#include "simulator/joined/ClientExchange.h"
#include "simulator/socketcand/protocol/CommandReader.h"

namespace zarnsim::socketcand {

class ServerSession {
  public:
    static constexpr uint64_t kSilenceNs = 5'000'000'000;    // then "< echo >"
    static constexpr uint64_t kEchoAnswerNs = 2'000'000'000; // then lost

    // A connection made at nowNs; the handshake must end by handshakeEndNs.
    ServerSession(std::string busName, uint64_t nowNs, uint64_t handshakeEndNs);

    void Received(std::string_view bytes, uint64_t nowNs);
    // Checks the handshake's deadline and the link's silence.
    void Tick(uint64_t nowNs);
    // When Tick has something to check next.
    uint64_t NextCheckNs() const;

    // In raw mode: queues the frame's send command; false (nothing queued) before.
    bool Send(const CanFrame& frame);
    // The next command to write into `out` (cleared first); false when none.
    bool NextWrite(std::string& out);
    size_t PendingWrites() const { return m_writes.size(); }

    bool Raw() const { return m_state == State::Raw; }
    bool Failed() const { return m_state == State::Failed; }
    // Why it failed; whether the server refused (an error answer to the handshake).
    const std::string& FailReason() const { return m_failReason; }
    bool Refused() const { return m_refused; }

    // The frames received since the last call, moved into `into` (cleared first).
    void TakeFrames(std::vector<ServerFrame>& into);

    uint64_t RemoteFramesSkipped() const { return m_rtrSkipped; }
    uint64_t ErrorFramesSkipped() const { return m_errorSkipped; }
    uint64_t LongFramesSkipped() const { return m_longSkipped; }
    uint64_t BadLinesSkipped() const { return m_badSkipped; }

  private:
    enum class State { AwaitHi, AwaitOpen, AwaitRaw, Raw, Failed };

    void Handle(const std::string& line, uint64_t nowNs);
    void HandleRaw(const std::vector<std::string_view>& words, uint64_t nowNs);
    void Fail(std::string reason, bool refused = false);
    void Write(std::string command) { m_writes.push_back(std::move(command)); }

    std::string m_busName;
    State m_state = State::AwaitHi;
    uint64_t m_handshakeEndNs;
    uint64_t m_lastByteNs;
    bool m_echoSent = false;
    uint64_t m_echoSentNs = 0;
    CommandReader m_reader;
    std::vector<std::string> m_lines;
    std::deque<std::string> m_writes;
    std::vector<ServerFrame> m_frames;
    std::string m_failReason;
    bool m_refused = false;
    uint64_t m_rtrSkipped = 0;
    uint64_t m_errorSkipped = 0;
    uint64_t m_longSkipped = 0;
    uint64_t m_badSkipped = 0;
};

} // namespace zarnsim::socketcand
