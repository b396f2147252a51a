// One ISO-TP (ISO 15765-2) address pair as a control unit holds it: messages
// in from the tester's identifier, reassembled, with the unit's own flow
// control; messages out on the unit's identifier, segmented at the pace the
// tester's flow control sets. No clock of its own: each call brings the time
// of the frame that ended on the bus, and the frames out say when they are
// ready to go.
//
//   endpoint {receive 7E0, send 7E8, block size 0, STmin 0, padding CC}
//   Send({62 F1 90 + 17 bytes}, t) -> NextFrame() 7E8 10 14 62 F1 90 ..., ready at t
//   FrameSent(t1)                  -> waits up to 1000 ms for flow control
//   FrameReceived(7E0 30 00 0A, t2) -> 7E8 21 ... ready at t2, FrameSent(t3),
//                                     7E8 22 ... ready at t3 + 10 ms, FrameSent -> true (done)
//   FrameReceived(7E0 10 0A 2E ..., t) -> flow control 7E8 30 00 00 ready at t;
//                                     the consecutive frames then return the message
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/CanFrame.h"
#include "simulator/diagnostics/DiagnosticTime.h"
#include "simulator/diagnostics/IsoTpFrames.h"

namespace zarnsim::diag {

struct IsoTpSettings {
    uint32_t receiveId = 0;                // the tester's frames: requests and its flow control
    uint32_t sendId = 0;                   // the unit's frames
    uint8_t blockSize = 0;                 // the unit's flow control: frames per block, 0 no limit
    uint8_t stMinMs = 0;                   // the unit's flow control: separation time, 0-127 ms
    std::optional<uint8_t> padding = 0xCC; // none: the shortest frames
};

// Transfers ended short, by reason.
struct IsoTpCounts {
    uint64_t flowControlTimeouts = 0; // N_Bs: a send waited 1000 ms for flow control
    uint64_t consecutiveTimeouts = 0; // N_Cr: a reception waited 1000 ms for a frame
    uint64_t waitLimitAborts = 0;     // the tester's 11th WAIT in a row
    uint64_t overflowAborts = 0;      // the tester's flow control said overflow
    uint64_t sequenceErrors = 0;      // a consecutive frame out of order
    uint64_t oversizedRefused = 0;    // a first frame beyond 4095 bytes, answered overflow
};

class IsoTpEndpoint {
  public:
    static constexpr uint64_t kTimeoutNs = 1'000'000'000; // N_Bs and N_Cr
    static constexpr unsigned kMaxWaits = 10;             // the 11th WAIT in a row aborts

    explicit IsoTpEndpoint(const IsoTpSettings& settings);

    // A frame on the receive identifier ended at endNs; a message complete
    // with it is returned.
    std::optional<std::vector<uint8_t>> FrameReceived(const CanFrame& frame, uint64_t endNs);

    // Sends a message of 1 to 4095 bytes, its first frame ready at readyNs;
    // a send under way is dropped.
    void Send(const std::vector<uint8_t>& message, uint64_t readyNs);
    void StopSending();
    bool Sending() const { return m_sendState != SendState::Idle; }
    // Whether the message being sent has put a frame on the bus yet.
    bool SendStarted() const { return Sending() && m_sentBytes > 0; }
    // Drops everything under way, both ways.
    void Reset();

    // The next frame to go and when it is ready; kNoTimeNs: none.
    uint64_t NextReadyNs() const;
    const CanFrame& NextFrame() const;
    // That frame ended at endNs; true when it ended the message being sent.
    bool FrameSent(uint64_t endNs);

    // The next timeout (N_Bs, N_Cr); kNoTimeNs: none running.
    uint64_t NextTimeoutNs() const;
    // Lets the timeouts due by nowNs end their transfers.
    void AdvanceTo(uint64_t nowNs);

    const IsoTpCounts& Counts() const { return m_counts; }

  private:
    enum class SendState { Idle, FrameReady, AwaitingFlow };

    bool FlowControlGoesFirst() const;
    void FlowControlReceived(const IsoTpPdu& pdu, uint64_t endNs);
    std::optional<std::vector<uint8_t>> DataReceived(const IsoTpPdu& pdu, uint64_t endNs);
    void OweFlowControl(FlowStatus status, uint64_t readyNs);
    void BuildConsecutiveFrame();

    IsoTpSettings m_settings;
    IsoTpCounts m_counts;

    // Sending.
    SendState m_sendState = SendState::Idle;
    std::vector<uint8_t> m_message;
    size_t m_sentBytes = 0;
    uint8_t m_sequence = 0;
    unsigned m_blockLeft = 0; // frames left in the tester's block; 0: no limit
    uint64_t m_separationNs = 0;
    unsigned m_waits = 0;
    uint64_t m_sendReadyNs = kNoTimeNs;
    uint64_t m_flowDeadlineNs = kNoTimeNs;
    uint64_t m_lastConsecutiveEndNs = 0;
    CanFrame m_sendFrame;

    // Receiving.
    bool m_receiving = false;
    std::vector<uint8_t> m_received;
    size_t m_expected = 0;
    uint8_t m_expectedSequence = 0;
    unsigned m_framesBeforeFlow = 0;
    uint64_t m_frameDeadlineNs = kNoTimeNs; // running once the flow control went out
    // The unit's flow control, owed to the tester.
    bool m_flowOwed = false;
    uint64_t m_flowReadyNs = kNoTimeNs;
    CanFrame m_flowFrame;
};

} // namespace zarnsim::diag
