// One socketcand client as the server sees it: its commands and the replies
// they get, the frames it puts on the bus, and its bounded queue of what is
// still to be written to it.
//
//   new session              -> writes "< hi >"
//   "< open zarn0 >"         -> "< ok >"      ("< open can9 >": "< error could not open bus >",
//   closed)
//   "< rawmode >"            -> "< ok >"; bus frames follow after kFirstFramePauseNs
//   "< echo >"               -> "< echo >"
//   "< send 123 2 AA 55 >"   -> the frame goes to the bus; no reply
//   "< send 123 9 >"         -> "< error length above 8 >"
//   "< listen >"             -> "< error unknown command >"
// Each reply is written alone; frames are written in batches. A client that
// does not read loses frames (counted) once kFrameCapacity wait, never
// holding up anyone else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "simulator/bus/ToolsExchange.h"
#include "simulator/socketcand/protocol/CommandReader.h"

namespace zarnsim::socketcand {

class ClientSession {
  public:
    static constexpr size_t kFrameCapacity = 4096;
    static constexpr size_t kReplyCapacity = 64;
    static constexpr size_t kBatchBytes = 16384;
    // python-can 4.1 reads the raw-mode "< ok >" with a plain receive and
    // fails when a frame came with it.
    static constexpr uint64_t kFirstFramePauseNs = 100'000'000;

    ClientSession(uint32_t id, std::string busName);

    uint32_t Id() const { return m_id; }

    // Bytes from the client, received at nowNs; its frames go to `exchange`.
    void Received(std::string_view bytes, uint64_t nowNs, ToolsExchange& exchange);

    bool RawMode() const { return m_state == State::Raw; }

    // A frame line for this client (see FrameLine.h) of a frame that ended
    // at endNs; dropped and counted when the queue is full. A frame that
    // ended before the client went into raw mode is not its to hear (the
    // bus's thread may bring a second's frames at once when the first tool
    // comes).
    void OfferFrame(std::string_view line, uint64_t endNs);

    // The next piece to write at nowNs into `out` (cleared first): a reply on
    // its own or a batch of frames. False when there is nothing to write now.
    bool NextWrite(uint64_t nowNs, std::string& out);

    // When frames that wait now may be written (after the pause that follows
    // raw mode); 0 when none wait for that.
    uint64_t FramesWaitUntilNs() const { return m_frames.empty() ? 0 : m_framesFrom; }

    // Whether the connection is to end once what is left is written, and why.
    bool WantsClose() const { return !m_closeReason.empty(); }
    const std::string& CloseReason() const { return m_closeReason; }

    uint64_t FramesDropped() const { return m_framesDropped; }
    uint64_t FramesQueued() const { return m_framesQueued; }
    uint64_t SendsRefused() const { return m_sendsRefused; }

  private:
    enum class State { Greeted, Opened, Raw };

    void Handle(const std::string& command, uint64_t nowNs, ToolsExchange& exchange);
    void Reply(std::string text);
    void Close(std::string reason);

    uint32_t m_id;
    std::string m_busName;
    State m_state = State::Greeted;
    CommandReader m_reader;
    std::vector<std::string> m_commands;
    std::deque<std::string> m_replies;
    std::deque<std::string> m_frames;
    uint64_t m_rawSinceNs = 0; // frames that ended before are not offered
    uint64_t m_framesFrom = 0; // no frame is written before this time
    uint64_t m_framesDropped = 0;
    uint64_t m_framesQueued = 0;
    uint64_t m_sendsRefused = 0;
    std::string m_closeReason;
};

} // namespace zarnsim::socketcand
