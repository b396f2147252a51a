// What an slcan adapter sends: the line reader (whole and split at every
// byte) and the line parser.
#include "simulator/slcan/SlcanLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarnsim::slcan {
namespace {

// Tests the two stages that turn an adapter's bytes into meaning. LineReader splits the byte
// stream at CR into lines and counts the lines it drops. ParseSlcanLine then sorts each line into
// a frame, refusal, status and so on. The reader cases run three ways: whole, cut into two pieces
// at every position, and byte by byte. Any state the reader keeps between Feed calls must
// therefore give the same lines and counts however the input is chunked.
constexpr IdentifierFormat Std = IdentifierFormat::Standard;
constexpr IdentifierFormat Ext = IdentifierFormat::Extended;

// Everything one run of the reader produced: the lines handed out, the two drop counters, and the
// bytes still held for a line not yet ended.
struct ReadResult {
    std::vector<std::string> lines;
    uint64_t tooLong = 0;
    uint64_t notText = 0;
    size_t pending = 0;
};

// The bytes fed in pieces of `step` (0: two pieces cut at `cut`).
ReadResult ReadPieces(const std::string& bytes, size_t step, size_t cut = 0) {
    LineReader reader;
    ReadResult result;
    // Step 0 means two pieces, [0, cut) and [cut, end). Cut may be 0 or the full size, which makes
    // one piece empty, and Feed must accept that.
    if (step == 0) {
        reader.Feed(bytes.substr(0, cut), result.lines);
        reader.Feed(bytes.substr(cut), result.lines);
    } else {
        // With a step larger than the input the loop runs once, so the whole string is fed in one
        // call.
        for (size_t pos = 0; pos < bytes.size(); pos += step) {
            reader.Feed(bytes.substr(pos, step), result.lines);
        }
    }
    // Counters are read after the last piece. PendingBytes is what has not yet met a CR, including
    // bytes of a line being dropped ("\x02xyz" leaves 4).
    result.tooLong = reader.LinesTooLong();
    result.notText = reader.LinesNotText();
    result.pending = reader.PendingBytes();
    return result;
}

TEST(SlcanLineReader, LinesWholeAndSplitAtEveryByte) {
    // A line of exactly kMaxLineLength characters is kept; one more character and it is dropped.
    const std::string longest(kMaxLineLength, 'x');
    // CANable 2.5's answer to V: fields with TABs between them.
    const std::string withTabs = "+Board: MKS Makerbase\tMCU: STM32G431\tSlcan: 105\tClock: 160";
    // A frame with an 8-digit stamp and a digit after it: longer than any frame alone.
    const std::string stamped = "T000001238" + std::string(16, '0') + "0001E2401";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
        uint64_t tooLong;
        uint64_t notText;
        size_t pending;
    };
    // From these cases: a BEL is handed out at once as a line of its own, even mid-line or while
    // dropping, and the line around it continues ("t12\a30" gives "\a", then "t1230"). An LF after
    // CR adds no line. A too-long line or one with a byte that is not text is dropped up to its CR
    // and counted once, with too-long taking precedence. In "a line one longer" the dropped line
    // yields nothing, and the second CR gives the empty line.
    const Case cases[] = {
        {"frames and answers", "t1232AA55\rz\r\rV1013\r", {"t1232AA55", "z", "", "V1013"}, 0, 0, 0},
        {"a BEL comes without CR", "\a\a\r", {"\a", "\a", ""}, 0, 0, 0},
        {"a BEL amid a line", "t12\a30\r", {"\a", "t1230"}, 0, 0, 0},
        {"CR LF", "z\r\nF00\r\n", {"z", "F00"}, 0, 0, 0},
        {"a line not yet ended", "t1230\rt12", {"t1230"}, 0, 0, 3},
        {"a frame, 8 stamp digits and one more", stamped + "\r", {stamped}, 0, 0, 0},
        {"the longest line", longest + "\r", {longest}, 0, 0, 0},
        {"a line one longer", longest + "x\r\r", {""}, 1, 0, 0},
        {"a frame line one longer",
         "t1230" + std::string(kMaxLineLength - 4, '0') + "\rz\r",
         {"z"},
         1,
         0,
         0},
        {"TABs", withTabs + "\r", {withTabs}, 0, 0, 0},
        {"a byte that is not text", std::string("t123\x01", 5) + "0\rz\r", {"z"}, 0, 1, 0},
        {"NUL and high bytes", std::string("\0\xFF\x80", 3) + "\r", {}, 0, 1, 0},
        {"too long, then not text: one drop", longest + "00\x01\r", {}, 1, 0, 0},
        {"not text, still dropping", "\x02xyz", {}, 0, 1, 4},
        {"a BEL while dropping", "\x02\a\r", {"\a"}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A step of size + 1 feeds the input in one piece.
        const ReadResult whole = ReadPieces(c.bytes, c.bytes.size() + 1);
        EXPECT_EQ(whole.lines, c.lines);
        EXPECT_EQ(whole.tooLong, c.tooLong);
        EXPECT_EQ(whole.notText, c.notText);
        EXPECT_EQ(whole.pending, c.pending);
        // The cut runs up to and including size, so both splits with an empty piece are tried;
        // pending is compared only for the whole feed.
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            const ReadResult split = ReadPieces(c.bytes, 0, cut);
            EXPECT_EQ(split.lines, c.lines) << "cut at " << cut;
            EXPECT_EQ(split.tooLong, c.tooLong) << "cut at " << cut;
            EXPECT_EQ(split.notText, c.notText) << "cut at " << cut;
        }
        // One byte per Feed is the hardest split: every state change happens between calls.
        const ReadResult bytewise = ReadPieces(c.bytes, 1);
        EXPECT_EQ(bytewise.lines, c.lines);
        EXPECT_EQ(bytewise.tooLong, c.tooLong);
        EXPECT_EQ(bytewise.notText, c.notText);
    }
}

// Each case gives one line and what ParseSlcanLine must make of it. Frame, stamp and trailing are
// compared only for Frame and RemoteFrame, and status only for Status.
TEST(SlcanLineParser, TellsWhatEachLineIs) {
    using K = SlcanLine::Kind;
    struct Case {
        std::string line;
        K kind;
        CanFrame frame;                  // Frame and RemoteFrame
        std::optional<SlcanStamp> stamp; // Frame and RemoteFrame
        size_t trailing;                 // Frame and RemoteFrame
        uint8_t status;                  // Status
    };
    const std::optional<SlcanStamp> none;
    // Most rows expect this frame: standard id 0x123 with data AA 55. Lower-case hex digits must
    // give the same frame.
    const CanFrame aa55{0x123, Std, 2, {0xAA, 0x55}};
    // After the data, exactly 4 or 8 hex digits form a stamp with its digit count. Anything else
    // leaves the frame standing and counts the characters in trailing ("EA5G" gives 4). A remote
    // frame carries a length but no data digits, so "r1234AA" has 2 trailing characters. A d or B
    // line is an FdFrame whose content is not checked here, yet "d3f9a1c ..." is Text. Status
    // needs exactly two hex digits after F.
    const Case cases[] = {
        {"t1232AA55", K::Frame, aa55, none, 0, 0},
        {"t1232aa55", K::Frame, aa55, none, 0, 0},
        {"t1232AA55EA5F", K::Frame, aa55, SlcanStamp{0xEA5F, 4}, 0, 0},
        {"t12320000", K::Frame, {0x123, Std, 2, {}}, none, 0, 0},
        {"t1232AA550000", K::Frame, aa55, SlcanStamp{0, 4}, 0, 0},
        {"t1230", K::Frame, {0x123, Std, 0, {}}, none, 0, 0},
        {"t12301234", K::Frame, {0x123, Std, 0, {}}, SlcanStamp{0x1234, 4}, 0, 0},
        {"t7FF80102030405060708", K::Frame, {0x7FF, Std, 8, {1, 2, 3, 4, 5, 6, 7, 8}}, none, 0, 0},
        {"T18FEF1000", K::Frame, {0x18FEF100, Ext, 0, {}}, none, 0, 0},
        {"T1FFFFFFF1FF0001", K::Frame, {0x1FFFFFFF, Ext, 1, {0xFF}}, SlcanStamp{1, 4}, 0, 0},
        {"t1232AA55FFFF", K::Frame, aa55, SlcanStamp{0xFFFF, 4}, 0, 0}, // read by the family
        // 8 digits: a CANable 2 fork's microseconds, an Arduino sketch's millis()
        {"t1232AA550001E240", K::Frame, aa55, SlcanStamp{0x1E240, 8}, 0, 0},
        {"T18FEF1000FFFFFFFF", K::Frame, {0x18FEF100, Ext, 0, {}}, SlcanStamp{0xFFFFFFFF, 8}, 0, 0},
        // Anything else after the data: the frame stands, the characters are counted.
        {"t1232AA55E", K::Frame, aa55, none, 1, 0},
        {"t1232AA55EA5", K::Frame, aa55, none, 3, 0},
        {"t1232AA55EA5F0", K::Frame, aa55, none, 5, 0},
        {"t1232AA550001E2401", K::Frame, aa55, none, 9, 0}, // 8 digits and a digit: no stamp
        {"t1232AA55EA5G", K::Frame, aa55, none, 4, 0},
        {"t1232AA55 x", K::Frame, aa55, none, 2, 0},
        {"r1234", K::RemoteFrame, {0x123, Std, 4, {}, true}, none, 0, 0},
        {"r12341000", K::RemoteFrame, {0x123, Std, 4, {}, true}, SlcanStamp{0x1000, 4}, 0, 0},
        {"r1234AA", K::RemoteFrame, {0x123, Std, 4, {}, true}, none, 2, 0},
        {"R000001230", K::RemoteFrame, {0x123, Ext, 0, {}, true}, none, 0, 0},
        {"t12G0", K::BadFrame, {}, none, 0, 0},
        {"t8000", K::BadFrame, {}, none, 0, 0},      // above 7FF
        {"T200000000", K::BadFrame, {}, none, 0, 0}, // above 1FFFFFFF
        {"t1239", K::BadFrame, {}, none, 0, 0},      // length above 8
        {"t123A", K::BadFrame, {}, none, 0, 0},
        {"t1232AA5", K::BadFrame, {}, none, 0, 0},
        {"t1232AG55", K::BadFrame, {}, none, 0, 0},
        {"t12", K::BadFrame, {}, none, 0, 0},
        {"t", K::BadFrame, {}, none, 0, 0},
        {"T1230", K::BadFrame, {}, none, 0, 0},
        {"d1239112233445566778899AABBCC", K::FdFrame, {}, none, 0, 0},
        {"B18FEF100F" + std::string(128, '0'), K::FdFrame, {}, none, 0, 0},
        {"d1230EA5F", K::FdFrame, {}, none, 0, 0},
        {"d12300001E2401", K::FdFrame, {}, none, 0, 0}, // an 8-digit stamp and the ESI digit
        {"d3f9a1c github.com/x/canable-fw", K::Text, {}, none, 0, 0},
        {"z", K::Sent, {}, none, 0, 0},
        {"Z", K::Sent, {}, none, 0, 0},
        {"zz", K::Text, {}, none, 0, 0},
        {"", K::Done, {}, none, 0, 0},
        {"\a", K::Refused, {}, none, 0, 0},
        {"F24", K::Status, {}, none, 0, 0x24},
        {"Fa0", K::Status, {}, none, 0, 0xA0},
        {"F2", K::Text, {}, none, 0, 0},
        {"F2G", K::Text, {}, none, 0, 0},
        {"F240", K::Text, {}, none, 0, 0},
        {"V1013", K::Version, {}, none, 0, 0},
        {"V", K::Version, {}, none, 0, 0},
        {"a1b2c3d github.com/normaldotcom/canable-fw.git", K::Text, {}, none, 0, 0},
        {"+Board: MKS\tSlcan: 105", K::Text, {}, none, 0, 0},
        {"N1234", K::Text, {}, none, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const SlcanLine parsed = ParseSlcanLine(c.line);
        // ASSERT ends the case when the kind is wrong, since the other fields mean nothing then.
        ASSERT_EQ(parsed.kind, c.kind);
        // Other kinds leave frame, stamp and trailing unset, so they are not compared.
        if (c.kind == K::Frame || c.kind == K::RemoteFrame) {
            EXPECT_EQ(parsed.frame, c.frame);
            EXPECT_EQ(parsed.stamp, c.stamp);
            EXPECT_EQ(parsed.trailing, c.trailing);
        }
        if (c.kind == K::Status) {
            EXPECT_EQ(parsed.status, c.status);
        }
    }
}

} // namespace
} // namespace zarnsim::slcan
