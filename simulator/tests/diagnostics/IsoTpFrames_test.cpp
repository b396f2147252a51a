// ISO-TP frames read and written: the kinds, lengths, padding and the
// separation times a flow control asks for.
#include <gtest/gtest.h>

#include "simulator/diagnostics/IsoTpFrames.h"
#include "simulator/tests/support/DiagnosticBytes.h"

namespace zarnsim::diag {
namespace {

struct ReadCase {
    const char* frame;
    bool valid;
    IsoTpKind kind;
    uint32_t messageLength;
    const char* payload;
};

// Each row is parsed from a frame built on identifier 0x7E0, and the payload is compared as spaced
// hex text. The First-frame length comes from the low nibble of byte 0 and all of byte 1, so "1F
// FF" gives 0xFFF = 4095. The escape form "10 00" takes the length from the next four bytes
// instead, so "00 01 00 00" gives 65536.
TEST(IsoTpFrames, ReadsEachKindWithAnyPaddingOrNone) {
    // The rejected rows cover these cases: a Single length of 0 or of 8, a Single shorter than its
    // own length, a First that would fit in a Single, a cut-off First, an escaped length of 4095
    // or less, flow status 3, the unknown type nibble 4, and an empty frame.
    const ReadCase cases[] = {
        {"02 10 03", true, IsoTpKind::Single, 2, "10 03"},
        {"02 10 03 CC CC CC CC CC", true, IsoTpKind::Single, 2, "10 03"},
        {"02 10 03 00 55", true, IsoTpKind::Single, 2, "10 03"}, // any padding
        {"07 01 02 03 04 05 06 07", true, IsoTpKind::Single, 7, "01 02 03 04 05 06 07"},
        {"03 22 F1", false, IsoTpKind::Single, 0, ""}, // shorter than it says
        {"00 01 02", false, IsoTpKind::Single, 0, ""}, // CAN FD's escape
        {"08 01 02 03 04 05 06 07", false, IsoTpKind::Single, 0, ""},
        {"10 14 62 F1 90 41 42 43", true, IsoTpKind::First, 20, "62 F1 90 41 42 43"},
        {"1F FF 01 02 03 04 05 06", true, IsoTpKind::First, 4095, "01 02 03 04 05 06"},
        {"10 07 01 02 03 04 05 06", false, IsoTpKind::First, 0, ""}, // fits a single frame
        {"10 14 62 F1 90", false, IsoTpKind::First, 0, ""},          // not a full frame
        {"10 00 00 01 00 00 AA BB", true, IsoTpKind::First, 65536, "AA BB"},
        {"10 00 00 00 0F FF AA BB", false, IsoTpKind::First, 0, ""}, // escape for <= 4095
        {"21 44 45", true, IsoTpKind::Consecutive, 0, "44 45"},
        {"30 08 0A", true, IsoTpKind::FlowControl, 0, ""},
        {"31 00 00 CC CC CC CC CC", true, IsoTpKind::FlowControl, 0, ""},
        {"33 00 00", false, IsoTpKind::FlowControl, 0, ""}, // flow status 3
        {"30 00", false, IsoTpKind::FlowControl, 0, ""},
        {"40 00 00", false, IsoTpKind::Single, 0, ""},
        {"", false, IsoTpKind::Single, 0, ""},
    };
    for (const ReadCase& c : cases) {
        const CanFrame frame = DataFrame(0x7E0, c.frame);
        // The payload pointer stays valid only while frame lives, and frame is declared first in
        // the same loop body, so it outlives pdu.
        const std::optional<IsoTpPdu> pdu = ReadIsoTpFrame(frame); // points into frame
        // A wrong validity result ends the test here, before any of its fields are read.
        ASSERT_EQ(pdu.has_value(), c.valid) << c.frame;
        if (!pdu) {
            continue;
        }
        EXPECT_EQ(pdu->kind, c.kind) << c.frame;
        // Only Single and First frames carry a message length, so the zeros in the other rows are
        // never compared.
        if (c.kind == IsoTpKind::Single || c.kind == IsoTpKind::First) {
            EXPECT_EQ(pdu->messageLength, c.messageLength) << c.frame;
        }
        EXPECT_EQ(ByteText(pdu->payload, pdu->payloadSize), c.payload) << c.frame;
    }
    // The same bytes that read as a valid Single frame above are refused once the frame is marked
    // remote.
    CanFrame remote = DataFrame(0x7E0, "02 10 03");
    remote.remote = true;
    EXPECT_FALSE(ReadIsoTpFrame(remote));
}

// The flow status is the low nibble of byte 0, where 2 reads as Overflow. The separation byte is
// kept raw, and SeparationTimeNs converts it separately.
TEST(IsoTpFrames, FlowControlCarriesStatusBlockSizeAndSeparation) {
    const std::optional<IsoTpPdu> pdu = ReadIsoTpFrame(DataFrame(0x7E0, "32 05 F3"));
    ASSERT_TRUE(pdu);
    EXPECT_EQ(pdu->status, FlowStatus::Overflow);
    EXPECT_EQ(pdu->blockSize, 5);
    EXPECT_EQ(pdu->stMinByte, 0xF3);
    // A one-byte consecutive frame still parses, and its sequence is the low nibble, so 0x2F gives
    // 15.
    EXPECT_EQ(ReadIsoTpFrame(DataFrame(0x7E0, "2F"))->sequence, 15);
}

// Values 0x00–0x7F are whole milliseconds and 0xF1–0xF9 are 100–900 µs. Every other value reads as
// the 127 ms maximum, so 0x80 and 0xFA give the same result as 0x7F.
TEST(IsoTpFrames, SeparationTimeInMillisecondsOrHundredsOfMicroseconds) {
    const struct {
        uint8_t byte;
        uint64_t ns;
    } cases[] = {
        {0x00, 0},           {0x01, 1'000'000},   {0x0A, 10'000'000},  {0x7F, 127'000'000},
        {0x80, 127'000'000}, {0xF0, 127'000'000}, {0xF1, 100'000},     {0xF5, 500'000},
        {0xF9, 900'000},     {0xFA, 127'000'000}, {0xFF, 127'000'000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SeparationTimeNs(c.byte), c.ns) << int(c.byte);
    }
}

// Given a pad byte, each writer fills the frame to eight bytes. Given an empty optional, it stops
// after the last byte of content.
TEST(IsoTpFrames, WritesPaddedOrShortestFrames) {
    const std::vector<uint8_t> payload = Bytes("62 F1 90 41 42 43 44 45 46");
    // This empty optional selects the shortest frame, with no padding.
    const std::optional<uint8_t> none;
    const struct {
        CanFrame frame;
        const char* text;
    } cases[] = {
        {SingleFrame(0x7E8, payload.data(), 2, 0xCC), "02 62 F1 CC CC CC CC CC"},
        {SingleFrame(0x7E8, payload.data(), 2, none), "02 62 F1"},
        {SingleFrame(0x7E8, payload.data(), 7, 0x00), "07 62 F1 90 41 42 43 44"},
        {FirstFrame(0x7E8, payload.data(), 0x123), "11 23 62 F1 90 41 42 43"},
        {ConsecutiveFrame(0x7E8, 0x11, payload.data(), 3, 0xAA), "21 62 F1 90 AA AA AA AA"},
        {ConsecutiveFrame(0x7E8, 0, payload.data(), 3, none), "20 62 F1 90"},
        {FlowControlFrame(0x7E8, FlowStatus::ContinueToSend, 8, 0x14, 0xCC),
         "30 08 14 CC CC CC CC CC"},
        {FlowControlFrame(0x7E8, FlowStatus::Overflow, 0, 0, none), "32 00 00"},
    };
    // The First frame with length 0x123 starts "11 23" and takes only six payload bytes. The
    // consecutive sequence 0x11 is written as its low nibble, giving "21".
    for (const auto& c : cases) {
        EXPECT_EQ(FrameText(c.frame), c.text);
        // Every writer keeps the identifier it is given and uses the standard identifier format.
        EXPECT_EQ(c.frame.id, 0x7E8u);
        EXPECT_EQ(c.frame.format, IdentifierFormat::Standard);
    }
}

} // namespace
} // namespace zarnsim::diag
