#include "log/WrittenFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint64_t kS = 1'000'000'000;
constexpr uint64_t kT = 1'700'000'000 * kS;

LoggedFrame Line(uint32_t id, uint8_t data, uint64_t timeNs) {
    LoggedFrame line;
    line.timeNs = timeNs;
    line.frame.id = id;
    line.frame.length = 1;
    line.frame.data[0] = data;
    return line;
}

// "ID#DATA+ms" per line, the time in ms after kT.
std::string Text(const std::vector<LoggedFrame>& lines) {
    std::string text;
    for (const LoggedFrame& line : lines) {
        std::string one;
        AppendLogLine(one, line, "");
        one.pop_back();
        text += (text.empty() ? "" : " ") + one.substr(one.rfind(' ') + 1) + "+" +
                std::to_string((line.timeNs - kT) / 1'000'000);
    }
    return text;
}

TEST(WrittenFramesTest, LinesAlreadyWrittenAreNotNew) {
    struct Case {
        const char* name;
        std::vector<std::vector<LoggedFrame>> fetches;
        std::vector<const char*> fresh; // per fetch
    };
    const Case kCases[] = {
        {"nothing written: every line is new, alike ones too",
         {{Line(0x10A, 1, kT), Line(0x10A, 1, kT), Line(0x200, 2, kT)}},
         {"10A#01+0 10A#01+0 200#02+0"}},
        {"the same line again",
         {{Line(0x10A, 1, kT)}, {Line(0x10A, 1, kT), Line(0x10A, 1, kT + kS)}},
         {"10A#01+0", "10A#01+1000"}},
        {"other data, identifier, format or length at the same time",
         {{Line(0x10A, 1, kT)},
          {Line(0x10A, 2, kT), Line(0x10B, 1, kT),
           [] {
               LoggedFrame extended = Line(0x10A, 1, kT);
               extended.frame.format = IdentifierFormat::Extended;
               return extended;
           }(),
           [] {
               LoggedFrame longer = Line(0x10A, 1, kT);
               longer.frame.length = 2;
               return longer;
           }()}},
         {"10A#01+0", "10A#02+0 10B#01+0 0000010A#01+0 10A#0100+0"}},
        {"alike lines: those beyond the count written",
         {{Line(0x300, 3, kT), Line(0x300, 3, kT)},
          {Line(0x300, 3, kT)},
          {Line(0x300, 3, kT), Line(0x300, 3, kT), Line(0x300, 3, kT)}},
         {"300#03+0 300#03+0", "", "300#03+0"}},
        {"older than 10 s before the newest: forgotten, written again",
         {{Line(0x300, 3, kT)}, {Line(0x300, 4, kT + 10 * kS + 1)}, {Line(0x300, 3, kT)}},
         {"300#03+0", "300#04+10000", "300#03+0"}},
        {"10 s before the newest: still known",
         {{Line(0x300, 3, kT)}, {Line(0x300, 4, kT + 10 * kS)}, {Line(0x300, 3, kT)}},
         {"300#03+0", "300#04+10000", ""}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WrittenFrames written;
        ASSERT_EQ(c.fetches.size(), c.fresh.size());
        for (size_t i = 0; i < c.fetches.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Text(written.TakeNew(c.fetches[i])), c.fresh[i]);
        }
    }
}

// A long run remembers no more than 10 s of lines.
TEST(WrittenFramesTest, MemorySpansTenSeconds) {
    WrittenFrames written;
    constexpr uint64_t kMs = 1'000'000;
    for (uint64_t ms = 0; ms < 60'000; ms += 100)
        written.TakeNew({Line(0x10A, 1, kT + ms * kMs), Line(0x200, 2, kT + ms * kMs)});
    EXPECT_EQ(written.Remembered(), 2u * 101);
    written.Forget();
    EXPECT_EQ(written.Remembered(), 0u);
    EXPECT_EQ(Text(written.TakeNew({Line(0x10A, 1, kT + 59'900 * kMs)})), "10A#01+59900");
}

} // namespace
