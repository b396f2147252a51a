// What an slcan adapter sends: the line reader (whole and split at every
// byte), the line parser and the status flags.
#include "simulator/slcan/SlcanLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarnsim::slcan {
namespace {

constexpr IdentifierFormat Std = IdentifierFormat::Standard;
constexpr IdentifierFormat Ext = IdentifierFormat::Extended;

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
    if (step == 0) {
        reader.Feed(bytes.substr(0, cut), result.lines);
        reader.Feed(bytes.substr(cut), result.lines);
    } else {
        for (size_t pos = 0; pos < bytes.size(); pos += step) {
            reader.Feed(bytes.substr(pos, step), result.lines);
        }
    }
    result.tooLong = reader.LinesTooLong();
    result.notText = reader.LinesNotText();
    result.pending = reader.PendingBytes();
    return result;
}

TEST(SlcanLineReader, LinesWholeAndSplitAtEveryByte) {
    const std::string t25 = "t1238" + std::string(16, 'A') + "1234";      // the longest t line
    const std::string T30 = "T000001238" + std::string(16, '0') + "EA5F"; // the longest T line
    const std::string text64(kMaxTextLine, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
        uint64_t tooLong;
        uint64_t notText;
        size_t pending;
    };
    const Case cases[] = {
        {"frames and answers", "t1232AA55\rz\r\rV1013\r", {"t1232AA55", "z", "", "V1013"}, 0, 0, 0},
        {"a BEL comes without CR", "\a\a\r", {"\a", "\a", ""}, 0, 0, 0},
        {"a BEL amid a line", "t12\a30\r", {"\a", "t1230"}, 0, 0, 0},
        {"CR LF", "z\r\nF00\r\n", {"z", "F00"}, 0, 0, 0},
        {"a line not yet ended", "t1230\rt12", {"t1230"}, 0, 0, 3},
        {"the longest t line", t25 + "\r", {t25}, 0, 0, 0},
        {"a t line one longer", t25 + "0\rz\r", {"z"}, 1, 0, 0},
        {"the longest T line", T30 + "\r", {T30}, 0, 0, 0},
        {"a T line one longer", T30 + "0\r", {}, 1, 0, 0},
        {"an r line too long", "r1230EA5F0\r", {}, 1, 0, 0},
        {"the longest text line", text64 + "\r", {text64}, 0, 0, 0},
        {"a text line one longer", text64 + "x\r\r", {""}, 1, 0, 0},
        {"a byte that is not text", std::string("t123\x01", 5) + "0\rz\r", {"z"}, 0, 1, 0},
        {"NUL and high bytes", std::string("\0\xFF\x80", 3) + "\r", {}, 0, 1, 0},
        {"a tab", "t12\t0\r", {}, 0, 1, 0},
        {"too long, then not text: one drop", t25 + "00\x01\r", {}, 1, 0, 0},
        {"not text, still dropping", "\x02xyz", {}, 0, 1, 4},
        {"a BEL while dropping", "\x02\a\r", {"\a"}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult whole = ReadPieces(c.bytes, c.bytes.size() + 1);
        EXPECT_EQ(whole.lines, c.lines);
        EXPECT_EQ(whole.tooLong, c.tooLong);
        EXPECT_EQ(whole.notText, c.notText);
        EXPECT_EQ(whole.pending, c.pending);
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            const ReadResult split = ReadPieces(c.bytes, 0, cut);
            EXPECT_EQ(split.lines, c.lines) << "cut at " << cut;
            EXPECT_EQ(split.tooLong, c.tooLong) << "cut at " << cut;
            EXPECT_EQ(split.notText, c.notText) << "cut at " << cut;
        }
        const ReadResult bytewise = ReadPieces(c.bytes, 1);
        EXPECT_EQ(bytewise.lines, c.lines);
        EXPECT_EQ(bytewise.tooLong, c.tooLong);
        EXPECT_EQ(bytewise.notText, c.notText);
    }
}

TEST(SlcanLineParser, TellsWhatEachLineIs) {
    using K = SlcanLine::Kind;
    struct Case {
        std::string line;
        K kind;
        CanFrame frame;                    // Frame and RemoteFrame
        std::optional<uint16_t> adapterMs; // Frame and RemoteFrame
        uint8_t status;                    // Status
    };
    const std::optional<uint16_t> none;
    const Case cases[] = {
        {"t1232AA55", K::Frame, {0x123, Std, 2, {0xAA, 0x55}}, none, 0},
        {"t1232aa55", K::Frame, {0x123, Std, 2, {0xAA, 0x55}}, none, 0},
        {"t1232AA55EA5F", K::Frame, {0x123, Std, 2, {0xAA, 0x55}}, 59999, 0},
        {"t12320000", K::Frame, {0x123, Std, 2, {}}, none, 0},
        {"t1232AA550000", K::Frame, {0x123, Std, 2, {0xAA, 0x55}}, 0, 0},
        {"t1230", K::Frame, {0x123, Std, 0, {}}, none, 0},
        {"t12301234", K::Frame, {0x123, Std, 0, {}}, 0x1234, 0},
        {"t7FF80102030405060708", K::Frame, {0x7FF, Std, 8, {1, 2, 3, 4, 5, 6, 7, 8}}, none, 0},
        {"T18FEF1000", K::Frame, {0x18FEF100, Ext, 0, {}}, none, 0},
        {"T1FFFFFFF1FF0001", K::Frame, {0x1FFFFFFF, Ext, 1, {0xFF}}, 1, 0},
        {"t1232AA55EA60", K::Frame, {0x123, Std, 2, {0xAA, 0x55}}, none, 0}, // 60000: not used
        {"t1232AA55FFFF", K::Frame, {0x123, Std, 2, {0xAA, 0x55}}, none, 0},
        {"r1234", K::RemoteFrame, {0x123, Std, 4, {}, true}, none, 0},
        {"r12341000", K::RemoteFrame, {0x123, Std, 4, {}, true}, 0x1000, 0},
        {"R000001230", K::RemoteFrame, {0x123, Ext, 0, {}, true}, none, 0},
        {"t12G0", K::BadFrame, {}, none, 0},
        {"t8000", K::BadFrame, {}, none, 0},      // above 7FF
        {"T200000000", K::BadFrame, {}, none, 0}, // above 1FFFFFFF
        {"t1239", K::BadFrame, {}, none, 0},      // length above 8
        {"t123A", K::BadFrame, {}, none, 0},
        {"t1232AA5", K::BadFrame, {}, none, 0},
        {"t1232AA55E", K::BadFrame, {}, none, 0},
        {"t1232AA55EA5", K::BadFrame, {}, none, 0},
        {"t1232AA55EA5F0", K::BadFrame, {}, none, 0},
        {"t1232AG55", K::BadFrame, {}, none, 0},
        {"t1232AA55EA5G", K::BadFrame, {}, none, 0},
        {"t12", K::BadFrame, {}, none, 0},
        {"t", K::BadFrame, {}, none, 0},
        {"T1230", K::BadFrame, {}, none, 0},
        {"r1234AA", K::BadFrame, {}, none, 0},
        {"d1239112233445566778899AABBCC", K::FdFrame, {}, none, 0},
        {"B18FEF100F" + std::string(128, '0'), K::FdFrame, {}, none, 0},
        {"d1230EA5F", K::FdFrame, {}, none, 0},
        {"d3f9a1c github.com/x/canable-fw", K::Text, {}, none, 0},
        {"z", K::Sent, {}, none, 0},
        {"Z", K::Sent, {}, none, 0},
        {"zz", K::Text, {}, none, 0},
        {"", K::Done, {}, none, 0},
        {"\a", K::Refused, {}, none, 0},
        {"F24", K::Status, {}, none, 0x24},
        {"Fa0", K::Status, {}, none, 0xA0},
        {"F2", K::Text, {}, none, 0},
        {"F2G", K::Text, {}, none, 0},
        {"F240", K::Text, {}, none, 0},
        {"V1013", K::Version, {}, none, 0},
        {"V", K::Version, {}, none, 0},
        {"a1b2c3d github.com/normaldotcom/canable-fw.git", K::Text, {}, none, 0},
        {"N1234", K::Text, {}, none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const SlcanLine parsed = ParseSlcanLine(c.line);
        ASSERT_EQ(parsed.kind, c.kind);
        if (c.kind == K::Frame || c.kind == K::RemoteFrame) {
            EXPECT_EQ(parsed.frame, c.frame);
            EXPECT_EQ(parsed.adapterMs, c.adapterMs);
        }
        if (c.kind == K::Status) {
            EXPECT_EQ(parsed.status, c.status);
        }
    }
}

TEST(SlcanStatusFlags, LawicelBitsToWhatIsSaid) {
    struct Case {
        uint8_t flagsByte;
        uint8_t flags;
        const char* text;
    };
    const Case cases[] = {
        {0x00, 0, "no errors"},
        {0x01, kStatusOverrun, "overrun (received frames lost)"},
        {0x02, 0, "no errors"}, // transmit FIFO full
        {0x04, kStatusErrorWarning, "error warning"},
        {0x08, kStatusOverrun, "overrun (received frames lost)"},
        {0x10, 0, "no errors"},
        {0x20, kStatusErrorPassive, "error passive"},
        {0x40, 0, "no errors"}, // arbitration lost
        {0x80, kStatusBusError, "bus error"},
        {0x24, kStatusErrorWarning | kStatusErrorPassive, "error warning, error passive"},
        {0xFF, kStatusErrorWarning | kStatusErrorPassive | kStatusBusError | kStatusOverrun,
         "error warning, error passive, bus error, overrun (received frames lost)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flagsByte));
        EXPECT_EQ(StatusFlags(c.flagsByte), c.flags);
        EXPECT_EQ(StatusText(StatusFlags(c.flagsByte)), c.text);
    }
}

} // namespace
} // namespace zarnsim::slcan
