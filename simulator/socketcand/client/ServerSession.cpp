#include "simulator/socketcand/client/ServerSession.h"

#include <utility>

#include "simulator/socketcand/protocol/FrameLine.h"
#include "simulator/socketcand/protocol/SendCommand.h"

namespace zarnsim::socketcand {

ServerSession::ServerSession(std::string busName, uint64_t nowNs, uint64_t handshakeEndNs,
                             uint32_t connection, ClientTally* tally)
    : m_busName(std::move(busName)), m_connection(connection), m_tally(tally),
      m_handshakeEndNs(handshakeEndNs), m_lastByteNs(nowNs) {}

void ServerSession::Received(std::string_view bytes, uint64_t nowNs) {
    if (Failed() || bytes.empty()) {
        return;
    }
    m_lastByteNs = nowNs;
    m_echoSent = false;
    m_lines.clear();
    const CommandReader::Result result = m_reader.Feed(bytes, m_lines);
    // The lines complete before a fault still count, as they came first.
    for (const std::string& line : m_lines) {
        if (Failed()) {
            return;
        }
        Handle(line, nowNs);
    }
    if (result == CommandReader::Result::TooLong) {
        Fail("a line longer than 1 KB without '>'");
    } else if (result == CommandReader::Result::NotText) {
        Fail("bytes that are not text");
    }
}

void ServerSession::Handle(const std::string& line, uint64_t nowNs) {
    const std::vector<std::string_view> words = SplitWords(line);
    const std::string_view verb = words.empty() ? std::string_view() : words[0];
    if (verb == "error" && m_state != State::Raw) {
        const char* step = m_state == State::AwaitHi     ? "the greeting"
                           : m_state == State::AwaitOpen ? "open "
                                                         : "rawmode";
        std::string reason = "'< " + line + " >' in answer to ";
        reason += step;
        if (m_state == State::AwaitOpen) {
            reason += m_busName;
        }
        Fail(std::move(reason), true);
        return;
    }
    switch (m_state) {
    case State::AwaitHi:
        if (verb == "hi") {
            Write("< open " + m_busName + " >");
            m_state = State::AwaitOpen;
        }
        break;
    case State::AwaitOpen:
        if (verb == "ok") {
            Write("< rawmode >");
            m_state = State::AwaitRaw;
        }
        break;
    case State::AwaitRaw:
        if (verb == "ok") {
            m_state = State::Raw;
        }
        break;
    case State::Raw:
        HandleRaw(words, nowNs);
        break;
    case State::Failed:
        break;
    }
}

void ServerSession::HandleRaw(const std::vector<std::string_view>& words, uint64_t nowNs) {
    const std::string_view verb = words.empty() ? std::string_view() : words[0];
    if (verb == "frame") {
        const FrameLineParse parse = ParseFrameLine(words);
        switch (parse.result) {
        case FrameLineParse::Result::Ok:
            m_frames.push_back(LinkFrame{parse.frame, nowNs, parse.timeNs, m_connection});
            break;
        case FrameLineParse::Result::TooManyBytes:
            ++m_longSkipped;
            break;
        case FrameLineParse::Result::Bad:
            ++m_badSkipped;
            break;
        }
    } else if (verb == "rtr") {
        ++m_rtrSkipped;
    } else if (verb == "error") {
        ++m_errorSkipped;
    }
    // "echo" (our probe's answer), "ok" and anything else only show the link lives.
}

void ServerSession::Tick(uint64_t nowNs) {
    if (Failed()) {
        return;
    }
    if (!Up()) {
        if (nowNs >= m_handshakeEndNs) {
            Fail(m_state == State::AwaitHi ? "no greeting from the server"
                                           : "no answer to the handshake");
        }
        return;
    }
    if (m_echoSent) {
        if (nowNs >= m_echoSentNs + kEchoAnswerNs) {
            Fail("the link fell silent (no answer to echo)");
        }
        return;
    }
    if (nowNs >= m_lastByteNs + kSilenceNs) {
        Write("< echo >");
        m_echoSent = true;
        m_echoSentNs = nowNs;
    }
}

uint64_t ServerSession::NextCheckNs() const {
    if (!Up()) {
        return m_handshakeEndNs;
    }
    return m_echoSent ? m_echoSentNs + kEchoAnswerNs : m_lastByteNs + kSilenceNs;
}

// While the server does not read, the commands pile up here; past
// kMaxPendingWrites the library's frames are dropped, counted apart from an
// outage's, and said at the first drop of each stall.
void ServerSession::Send(const CanFrame& frame) {
    if (!Up()) {
        return;
    }
    if (m_writes.size() >= kMaxPendingWrites) {
        ++m_notRead;
        if (!m_notReading) {
            m_notReading = true;
            m_said.push_back("the server does not read (" + std::to_string(kMaxPendingWrites) +
                             " commands waiting); the library's frames are dropped");
        }
        return;
    }
    std::string command;
    AppendSendCommand(frame, command);
    Write(std::move(command));
}

bool ServerSession::NextWrite(std::string& out, uint64_t /*nowNs*/) {
    out.clear();
    if (m_writes.empty() || Failed()) {
        return false;
    }
    out = std::move(m_writes.front());
    m_writes.pop_front();
    if (m_notReading && m_writes.size() < kMaxPendingWrites / 2) {
        m_notReading = false; // it reads again: a new stall is said again
    }
    return true;
}

void ServerSession::Fail(std::string reason, bool refused) {
    if (m_state != State::Failed) {
        m_state = State::Failed;
        m_failReason = std::move(reason);
        m_refused = refused;
    }
}

void ServerSession::TakeFrames(std::vector<LinkFrame>& into) {
    into.clear();
    into.swap(m_frames);
}

void ServerSession::TakeSaid(std::vector<std::string>& into) {
    into.clear();
    into.swap(m_said);
}

void ServerSession::End(uint64_t /*nowNs*/) {
    if (m_tally != nullptr) {
        m_tally->remoteFrames += m_rtrSkipped;
        m_tally->errorFrames += m_errorSkipped;
        m_tally->longFrames += m_longSkipped;
        m_tally->notRead += m_notRead;
        m_tally = nullptr; // counted once
    }
}

} // namespace zarnsim::socketcand
