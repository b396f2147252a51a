/*
 * Keeps both directions of one ISO-TP address pair in one object, driven only by the bus times the
 * caller passes in. Send builds the first frame. The caller then reads NextReadyNs and NextFrame,
 * puts that frame on the bus and reports its end through FrameSent, which either builds the next
 * consecutive frame or parks the send in AwaitingFlow. It stays there until FrameReceived brings
 * the tester's flow control. Incoming data frames are reassembled into m_received and can leave a
 * flow control owed, which shares the single outgoing slot with the send. Timeouts act only in
 * AdvanceTo, which FrameReceived calls first.
 */
#include "simulator/diagnostics/IsoTpEndpoint.h"

#include <algorithm>

namespace zarnsim::diag {

IsoTpEndpoint::IsoTpEndpoint(const IsoTpSettings& settings) : m_settings(settings) {}

// The counters survive a reset; only the transfers under way are dropped.
void IsoTpEndpoint::Reset() {
    StopSending();
    m_receiving = false;
    m_received.clear();
    m_frameDeadlineNs = kNoTimeNs;
    m_flowOwed = false;
}

// ---- Sending ---------------------------------------------------------------

void IsoTpEndpoint::Send(const std::vector<uint8_t>& message, uint64_t readyNs) {
    // A message longer than kMaxIsoTpMessage is cut to 4095 bytes, the most a 12-bit first-frame
    // length can announce.
    m_message.assign(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                            message.size(), kMaxIsoTpMessage)));
    m_sentBytes = 0;
    m_sequence = 0;
    m_waits = 0;
    m_flowDeadlineNs = kNoTimeNs;
    m_sendReadyNs = readyNs;
    m_sendState = SendState::FrameReady;
    // A 7-byte message goes as one single frame; an 8-byte one as a first frame with 6 bytes and
    // one consecutive frame with 2.
    if (m_message.size() <= kSinglePayload) {
        m_sendFrame =
            SingleFrame(m_settings.sendId, m_message.data(), m_message.size(), m_settings.padding);
    } else {
        m_sendFrame = FirstFrame(m_settings.sendId, m_message.data(), m_message.size());
    }
}

void IsoTpEndpoint::StopSending() {
    m_sendState = SendState::Idle;
    m_sendReadyNs = kNoTimeNs;
    m_flowDeadlineNs = kNoTimeNs;
    m_message.clear();
}

// The frame takes up to 7 bytes from m_sentBytes under m_sequence: with a 20-byte message, 6 bytes
// sent leaves 14, so 7 bytes go with SN 1, then the last 7 with SN 2.
void IsoTpEndpoint::BuildConsecutiveFrame() {
    const size_t left = m_message.size() - m_sentBytes;
    m_sendFrame = ConsecutiveFrame(m_settings.sendId, m_sequence, m_message.data() + m_sentBytes,
                                   std::min(left, kConsecutivePayload), m_settings.padding);
}

// The unit's flow control keeps the tester's transfer going; it goes first
// unless a frame of the unit's own send is ready earlier.
bool IsoTpEndpoint::FlowControlGoesFirst() const {
    // On equal ready times the flow control wins, because the comparison is <=.
    return m_flowOwed && (m_sendState != SendState::FrameReady || m_flowReadyNs <= m_sendReadyNs);
}

uint64_t IsoTpEndpoint::NextReadyNs() const {
    if (FlowControlGoesFirst()) {
        return m_flowReadyNs;
    }
    // While waiting for flow control or idle, the send has nothing ready.
    return m_sendState == SendState::FrameReady ? m_sendReadyNs : kNoTimeNs;
}

const CanFrame& IsoTpEndpoint::NextFrame() const {
    return FlowControlGoesFirst() ? m_flowFrame : m_sendFrame;
}

// Decides which frame ended by calling FlowControlGoesFirst again, so nothing may change the state
// between NextFrame and this call.
bool IsoTpEndpoint::FrameSent(uint64_t endNs) {
    if (FlowControlGoesFirst()) {
        m_flowOwed = false;
        // N_Cr runs from the flow control's end; after an overflow nothing comes.
        m_frameDeadlineNs = m_receiving ? endNs + kTimeoutNs : kNoTimeNs;
        return false;
    }
    if (m_sendState != SendState::FrameReady) {
        return false;
    }
    // A single frame finishes the message at once.
    if (m_sentBytes == 0 && m_message.size() <= kSinglePayload) {
        StopSending();
        return true;
    }
    if (m_sentBytes == 0) { // the first frame: the tester's flow control decides the rest
        // With a 20-byte message: 6 bytes count as sent, SN 1 comes next, and N_Bs allows 1 s for
        // the tester's flow control.
        m_sentBytes = kFirstFramePayload;
        m_sequence = 1;
        m_sendState = SendState::AwaitingFlow;
        m_flowDeadlineNs = endNs + kTimeoutNs;
        m_sendReadyNs = kNoTimeNs;
        return false;
    }
    // The last frame carries only the remainder: a 20-byte message goes 6, 13, 20 and ends after
    // its second consecutive frame.
    m_sentBytes += std::min(m_message.size() - m_sentBytes, kConsecutivePayload);
    // The sequence number wraps from 15 to 0.
    m_sequence = static_cast<uint8_t>((m_sequence + 1) & 0x0F);
    m_lastConsecutiveEndNs = endNs;
    if (m_sentBytes >= m_message.size()) {
        StopSending();
        return true;
    }
    // m_blockLeft 0 means no limit, so it is never decremented below 0; with block size 2 the send
    // stops for a new flow control after two frames.
    if (m_blockLeft != 0 && --m_blockLeft == 0) {
        m_sendState = SendState::AwaitingFlow;
        m_flowDeadlineNs = endNs + kTimeoutNs;
        m_sendReadyNs = kNoTimeNs;
        return false;
    }
    // The separation time counts from the end of the frame before.
    m_sendReadyNs = endNs + m_separationNs;
    BuildConsecutiveFrame();
    return false;
}

void IsoTpEndpoint::FlowControlReceived(const IsoTpPdu& pdu, uint64_t endNs) {
    if (m_sendState != SendState::AwaitingFlow) {
        return; // nobody asked for it
    }
    switch (pdu.status) {
    case FlowStatus::ContinueToSend:
        m_waits = 0;
        m_blockLeft = pdu.blockSize;
        m_separationNs = SeparationTimeNs(pdu.stMinByte);
        m_flowDeadlineNs = kNoTimeNs;
        m_sendState = SendState::FrameReady;
        // A new block keeps the separation from the last frame of the one
        // before; beyond the first frame's bytes, a consecutive frame went out.
        m_sendReadyNs = m_sentBytes > kFirstFramePayload
                            ? std::max(endNs, m_lastConsecutiveEndNs + m_separationNs)
                            : endNs;
        BuildConsecutiveFrame();
        return;
    case FlowStatus::Wait:
        // Each WAIT restarts N_Bs; the 11th one in a row ends the send.
        if (++m_waits > kMaxWaits) {
            ++m_counts.waitLimitAborts;
            StopSending();
            return;
        }
        m_flowDeadlineNs = endNs + kTimeoutNs;
        return;
    case FlowStatus::Overflow:
        ++m_counts.overflowAborts;
        StopSending();
        return;
    }
}

// ---- Receiving -------------------------------------------------------------

void IsoTpEndpoint::OweFlowControl(FlowStatus status, uint64_t readyNs) {
    // Replaces any flow control still owed.
    m_flowOwed = true;
    m_flowReadyNs = readyNs;
    m_frameDeadlineNs = kNoTimeNs; // N_Cr starts once it went out
    m_flowFrame = FlowControlFrame(m_settings.sendId, status, m_settings.blockSize,
                                   m_settings.stMinMs, m_settings.padding);
}

std::optional<std::vector<uint8_t>> IsoTpEndpoint::FrameReceived(const CanFrame& frame,
                                                                 uint64_t endNs) {
    // Deadlines up to this frame's end act first, so a consecutive frame arriving after N_Cr finds
    // the reception ended and is ignored.
    AdvanceTo(endNs);
    const std::optional<IsoTpPdu> pdu = ReadIsoTpFrame(frame);
    if (!pdu) {
        return std::nullopt;
    }
    if (pdu->kind == IsoTpKind::FlowControl) {
        FlowControlReceived(*pdu, endNs);
        return std::nullopt;
    }
    return DataReceived(*pdu, endNs);
}

std::optional<std::vector<uint8_t>> IsoTpEndpoint::DataReceived(const IsoTpPdu& pdu,
                                                                uint64_t endNs) {
    switch (pdu.kind) {
    case IsoTpKind::Single:
        // A new message replaces one under way.
        m_receiving = false;
        m_flowOwed = false;
        m_frameDeadlineNs = kNoTimeNs;
        return std::vector<uint8_t>(pdu.payload, pdu.payload + pdu.payloadSize);
    case IsoTpKind::First:
        // Any earlier reception is abandoned; an oversized one is refused with overflow and leaves
        // m_receiving false.
        m_receiving = false;
        if (pdu.messageLength > kMaxIsoTpMessage) {
            ++m_counts.oversizedRefused;
            OweFlowControl(FlowStatus::Overflow, endNs);
            return std::nullopt;
        }
        m_receiving = true;
        m_received.assign(pdu.payload, pdu.payload + pdu.payloadSize);
        m_expected = pdu.messageLength;
        m_expectedSequence = 1;
        // Counts down the frames of the unit's own block.
        m_framesBeforeFlow = m_settings.blockSize;
        OweFlowControl(FlowStatus::ContinueToSend, endNs);
        return std::nullopt;
    case IsoTpKind::Consecutive: {
        // Until the owed flow control is on the bus, consecutive frames are ignored.
        if (!m_receiving || m_flowOwed) {
            return std::nullopt; // unexpected: ignored
        }
        // The last frame may need fewer bytes; padding beyond them is dropped. Example: a 16-byte
        // message with 13 bytes in wants only 3.
        const size_t wanted = std::min(m_expected - m_received.size(), kConsecutivePayload);
        if (pdu.payloadSize < wanted) {
            return std::nullopt; // too short to be this frame: ignored
        }
        // A wrong sequence number ends the reception without any answer to the tester.
        if (pdu.sequence != m_expectedSequence) {
            ++m_counts.sequenceErrors;
            m_receiving = false;
            m_frameDeadlineNs = kNoTimeNs;
            return std::nullopt;
        }
        m_received.insert(m_received.end(), pdu.payload, pdu.payload + wanted);
        m_expectedSequence = static_cast<uint8_t>((m_expectedSequence + 1) & 0x0F);
        if (m_received.size() >= m_expected) {
            m_receiving = false;
            m_frameDeadlineNs = kNoTimeNs;
            // The buffer is moved out; the next first frame reassigns it.
            return std::move(m_received);
        }
        // N_Cr restarts after every consecutive frame.
        m_frameDeadlineNs = endNs + kTimeoutNs;
        // With block size 4, every 4th frame owes a new flow control; block size 0 owes none after
        // the first.
        if (m_settings.blockSize != 0 && --m_framesBeforeFlow == 0) {
            m_framesBeforeFlow = m_settings.blockSize;
            OweFlowControl(FlowStatus::ContinueToSend, endNs);
        }
        return std::nullopt;
    }
    case IsoTpKind::FlowControl:
        break;
    }
    return std::nullopt;
}

// ---- Time ------------------------------------------------------------------

uint64_t IsoTpEndpoint::NextTimeoutNs() const {
    // Each deadline counts only in its own state, and the earlier one is returned.
    const uint64_t flow = m_sendState == SendState::AwaitingFlow ? m_flowDeadlineNs : kNoTimeNs;
    const uint64_t frame = m_receiving ? m_frameDeadlineNs : kNoTimeNs;
    return std::min(flow, frame);
}

void IsoTpEndpoint::AdvanceTo(uint64_t nowNs) {
    // A send that waited past N_Bs for flow control is dropped.
    if (m_sendState == SendState::AwaitingFlow && nowNs >= m_flowDeadlineNs) {
        ++m_counts.flowControlTimeouts;
        StopSending();
    }
    // The reception is dropped and the tester gets no answer.
    if (m_receiving && nowNs >= m_frameDeadlineNs) {
        ++m_counts.consecutiveTimeouts;
        m_receiving = false;
        m_frameDeadlineNs = kNoTimeNs;
    }
}

} // namespace zarnsim::diag
