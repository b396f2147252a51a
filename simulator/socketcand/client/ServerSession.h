// The library as a client of a socketcand server: one connection's
// conversation, without the socket. Time comes in with every call, so the
// whole of it runs in tests without a clock.
//
//   ServerSession s("can0", now, now + 3 s)
//   Received("< hi >")          -> NextWrite: "< open can0 >"
//   Received("< ok >")          -> NextWrite: "< rawmode >"
//   Received("< ok >")          -> Up(); Send(frame 123 AA) -> NextWrite: "< send 123 1 AA >"
//   Received("< frame 123 1.5 AA >") -> TakeFrames: 0x123 AA, server time 1.5 s
//   Received("< error could not open bus >") while opening -> Failed(), the reason with it
//   5 s without a byte -> NextWrite: "< echo >"; 2 s more without one -> Failed()
// `< rtr … >`, `< error … >` in raw mode and frames of more than 8 data bytes
// are skipped and counted. A line of more than 1 KB without '>' or a byte
// that is not text fails the connection. The library's frames wait in the
// session until the link takes them: a server that stops reading makes them
// pile up, and past kMaxPendingWrites they are dropped, counted and said.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/CanFrame.h"
#include "simulator/link/LinkSession.h"
#include "simulator/socketcand/protocol/CommandReader.h"

namespace zarnsim::socketcand {

// What the sessions of one joined link skipped and dropped, summed at their
// ends for the summary at Close.
struct ClientTally {
    uint64_t remoteFrames = 0;
    uint64_t errorFrames = 0;
    uint64_t longFrames = 0;
    uint64_t notRead = 0; // the library's frames dropped as the server did not read
};

class ServerSession : public LinkSession {
  public:
    static constexpr uint64_t kSilenceNs = 5'000'000'000;    // then "< echo >"
    static constexpr uint64_t kEchoAnswerNs = 2'000'000'000; // then lost
    static constexpr size_t kMaxPendingWrites = 4096;

    // Connection number `connection` made at nowNs; the handshake must end
    // by handshakeEndNs. Its counts go to `tally` at its End, when given.
    ServerSession(std::string busName, uint64_t nowNs, uint64_t handshakeEndNs,
                  uint32_t connection = 1, ClientTally* tally = nullptr);

    void Received(std::string_view bytes, uint64_t nowNs) override;
    // Checks the handshake's deadline and the link's silence.
    void Tick(uint64_t nowNs) override;
    uint64_t NextCheckNs() const override;
    bool NextWrite(std::string& out, uint64_t nowNs) override;
    size_t PendingWrites() const { return m_writes.size(); }

    // In raw mode.
    bool Up() const override { return m_state == State::Raw; }
    bool Failed() const override { return m_state == State::Failed; }
    // Why it failed; whether the server refused (an error answer to the handshake).
    const std::string& FailReason() const override { return m_failReason; }
    bool Refused() const { return m_refused; }

    // Queues the frame's send command in raw mode (nothing before).
    void Send(const CanFrame& frame) override;
    // The frames received since the last call, with the server's time of each.
    void TakeFrames(std::vector<LinkFrame>& into) override;
    void TakeSaid(std::vector<std::string>& into) override;
    void End(uint64_t nowNs) override;

    uint64_t RemoteFramesSkipped() const { return m_rtrSkipped; }
    uint64_t ErrorFramesSkipped() const { return m_errorSkipped; }
    uint64_t LongFramesSkipped() const { return m_longSkipped; }
    uint64_t BadLinesSkipped() const { return m_badSkipped; }
    uint64_t NotRead() const { return m_notRead; }

  private:
    enum class State { AwaitHi, AwaitOpen, AwaitRaw, Raw, Failed };

    void Handle(const std::string& line, uint64_t nowNs);
    void HandleRaw(const std::vector<std::string_view>& words, uint64_t nowNs);
    void Fail(std::string reason, bool refused = false);
    void Write(std::string command) { m_writes.push_back(std::move(command)); }

    std::string m_busName;
    uint32_t m_connection;
    ClientTally* m_tally;
    State m_state = State::AwaitHi;
    uint64_t m_handshakeEndNs;
    uint64_t m_lastByteNs;
    bool m_echoSent = false;
    uint64_t m_echoSentNs = 0;
    CommandReader m_reader;
    std::vector<std::string> m_lines;
    std::deque<std::string> m_writes;
    std::vector<LinkFrame> m_frames;
    std::vector<std::string> m_said;
    uint64_t m_notRead = 0;
    bool m_notReading = false; // said once per stall
    std::string m_failReason;
    bool m_refused = false;
    uint64_t m_rtrSkipped = 0;
    uint64_t m_errorSkipped = 0;
    uint64_t m_longSkipped = 0;
    uint64_t m_badSkipped = 0;
};

} // namespace zarnsim::socketcand
