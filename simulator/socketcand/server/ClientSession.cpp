#include "simulator/socketcand/server/ClientSession.h"

#include <utility>

#include "simulator/socketcand/protocol/SendCommand.h"

namespace zarnsim::socketcand {

ClientSession::ClientSession(uint32_t id, std::string busName)
    : m_id(id), m_busName(std::move(busName)) {
    Reply("< hi >");
}

void ClientSession::Received(std::string_view bytes, uint64_t nowNs, ToolsExchange& exchange) {
    if (WantsClose()) {
        return;
    }
    m_commands.clear();
    const CommandReader::Result result = m_reader.Feed(bytes, m_commands);
    // The commands complete before a fault still count, as they came first.
    for (const std::string& command : m_commands) {
        if (WantsClose()) {
            return;
        }
        Handle(command, nowNs, exchange);
    }
    if (result == CommandReader::Result::TooLong) {
        Close("a command longer than 1 KB");
    } else if (result == CommandReader::Result::NotText) {
        Close("bytes that are not text");
    }
}

void ClientSession::Handle(const std::string& command, uint64_t nowNs, ToolsExchange& exchange) {
    const std::vector<std::string_view> words = SplitWords(command);
    const std::string_view verb = words.empty() ? std::string_view() : words[0];
    if (verb == "echo" && words.size() == 1) {
        Reply("< echo >");
    } else if (verb == "open" && words.size() == 2) {
        if (m_state != State::Greeted) {
            Reply("< error bus already open >");
        } else if (words[1] == m_busName) {
            m_state = State::Opened;
            Reply("< ok >");
        } else {
            Reply("< error could not open bus >");
            Close("asked for another bus");
        }
    } else if (verb == "rawmode" && words.size() == 1) {
        if (m_state == State::Greeted) {
            Reply("< error bus not open >");
        } else {
            if (m_state != State::Raw) {
                m_rawSinceNs = nowNs;
                m_framesFrom = nowNs + kFirstFramePauseNs;
            }
            m_state = State::Raw;
            Reply("< ok >");
        }
    } else if (verb == "send") {
        if (m_state == State::Greeted) {
            Reply("< error bus not open >");
            return;
        }
        const SendParse parse =
            ParseSendArguments(std::vector<std::string_view>(words.begin() + 1, words.end()));
        if (!parse.ok) {
            Reply("< error " + parse.error + " >");
            return;
        }
        if (!exchange.Submit(OutsideFrame{parse.frame, m_id, nowNs})) {
            ++m_sendsRefused; // the bus is offline or its inbox full
        }
    } else {
        Reply("< error unknown command >");
    }
}

void ClientSession::Reply(std::string text) {
    if (m_replies.size() >= kReplyCapacity) {
        Close("does not read its replies");
        return;
    }
    m_replies.push_back(std::move(text));
}

void ClientSession::Close(std::string reason) {
    if (m_closeReason.empty()) {
        m_closeReason = std::move(reason);
    }
}

void ClientSession::OfferFrame(std::string_view line, uint64_t endNs) {
    if (m_state != State::Raw || WantsClose() || endNs < m_rawSinceNs) {
        return;
    }
    if (m_frames.size() >= kFrameCapacity) {
        ++m_framesDropped;
        return;
    }
    ++m_framesQueued;
    m_frames.emplace_back(line);
}

bool ClientSession::NextWrite(uint64_t nowNs, std::string& out) {
    out.clear();
    if (!m_replies.empty()) {
        out = std::move(m_replies.front());
        m_replies.pop_front();
        return true;
    }
    if (m_frames.empty() || nowNs < m_framesFrom || WantsClose()) {
        return false;
    }
    // A space before each frame: python-can 4.1 drops the character after
    // the last whole message it read, which must not be the next one's '<'.
    while (!m_frames.empty() && out.size() < kBatchBytes) {
        out.push_back(' ');
        out += m_frames.front();
        m_frames.pop_front();
    }
    return true;
}

} // namespace zarnsim::socketcand
