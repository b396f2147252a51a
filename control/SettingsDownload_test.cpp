/*
 * Checks that DownloadSettings makes its library calls in the documented order with the documented
 * arguments. LoggingLibrary implements every function of the call interface by turning each
 * argument into text through the Text overloads and appending one line per call to its log, and
 * the tests compare whole logs. The first test also logs when the identifiers are asked for, so
 * the position of that request is checked too. The second checks that both DownloadSettings
 * overloads give the same log.
 */
#include "control/SettingsDownload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each argument as the log shows it: numbers, "&i" for the index byte, the
// record by whether it holds the demo's bytes.
std::string Text(int32_t value) {
    return std::to_string(value);
}
std::string Text(uint32_t value) {
    char text[16];
    // At least four hex digits, upper case: 0x40 prints "0x0040" and 0x49C0 prints "0x49C0", the
    // forms the expected lines use; a value above 0xFFFF prints more digits.
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}
std::string Text(const uint8_t* index) {
    // The index byte is shown by the value it points to, so the second row logs "&1" and the rows'
    // order shows in the log.
    return index == nullptr ? "null" : "&" + std::to_string(*index);
}
std::string Text(const TransmitFrameRecord* record) {
    const TransmitFrameRecord demo = MakeTransmitFrameRecord();
    // Compared byte for byte with a fresh demo image; null, or any differing byte, logs "&other".
    return record != nullptr && std::memcmp(record->bytes, demo.bytes, sizeof demo.bytes) == 0
               ? "&transmit"
               : "&other";
}
std::string Text(const OnlineParameterRecord* record) {
    const OnlineParameterRecord demo = MakeOnlineParameterRecord();
    return record != nullptr && std::memcmp(record->bytes, demo.bytes, sizeof demo.bytes) == 0
               ? "&parameters"
               : "&other";
}
// Pointers of any other type print as a bare "&"; the exact-type overloads above win over this
// template for their own types.
template <typename Pointer> std::string Text(Pointer*) {
    return "&";
}

// A library that logs every call, made from the function list like the real
// call interface, so that a call left out of the list would not compile.
class LoggingLibrary : public ZarnApiCalls<ZARN_STATUS> {
  public:
    std::vector<std::string> log;

// Each listed function becomes an override that makes an Entry for its stringised name, so
// `Log(#name) arguments` applies Entry::operator() to the parenthesised argument list.
#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments)                          \
    ZARN_STATUS name parameters override {                                                         \
        return Log(#name) arguments;                                                               \
    }
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION

  private:
    struct Entry {
        LoggingLibrary* library;
        const char* name;
        template <typename... Args> ZARN_STATUS operator()(Args... args) const {
            const std::vector<std::string> texts = {Text(args)...};
            std::string line = std::string(name) + "(";
            for (size_t i = 0; i < texts.size(); ++i)
                line += (i == 0 ? "" : ", ") + texts[i];
            library->log.push_back(line + ")");
            // Every logged call reports 0.
            return 0;
        }
    };
    Entry Log(const char* name) {
        return Entry{this, name};
    }
};

TEST(SettingsDownloadTest, MakesTheSequenceInOrder) {
    struct Case {
        const char* what;
        BusSettings bus;
        std::vector<uint32_t> identifiers;
        std::vector<std::string> observedCalls;
    };
    const Case cases[] = {
        {"start-up settings",
         {3, 0x49C0},
         {0x10A, 0x200, 0x300},
         {"AddObservedFrame(0, &0, 0x4021, 0, 0, 0)", "AddObservedFrame(0, &1, 0x0040, 0, 0, 0)",
          "AddObservedFrame(0, &2, 0x0060, 0, 0, 0)"}},
        {"nothing observed", {0, 0x5CCF}, {}, {}},
        {"identifiers above 0x7FF by their low 11 bits",
         {1, 0x1440},
         {0x1234, 0xFFFFFFFF},
         {"AddObservedFrame(0, &0, 0x8046, 0, 0, 0)", "AddObservedFrame(0, &1, 0xE0FF, 0, 0, 0)"}},
    };
    for (const Case& c : cases) {
        LoggingLibrary library;
        // The marker appears in the log at the moment DownloadSettings asks for the identifiers.
        DownloadSettings(library, c.bus, [&] {
            library.log.push_back("observed asked");
            return c.identifiers;
        });
        std::vector<std::string> expected = {
            "SetGlobalParameters(49000, 49000, 1000)",
            "SetBusTiming(" + Text(c.bus.busMode) + ", " + Text(c.bus.bitTimingWord) + ")",
            "SetBusMode(" + Text(c.bus.busMode) + ")",
            "observed asked",
            "ClearObservedFrames(0)",
        };
        expected.insert(expected.end(), c.observedCalls.begin(), c.observedCalls.end());
        expected.push_back("DefineTransmitFrame(0, &transmit)");
        expected.push_back("SetOnlineParameters(0, &parameters)");
        EXPECT_EQ(library.log, expected) << c.what;
    }
}

TEST(SettingsDownloadTest, KnownIdentifiersMakeTheSameCalls) {
    LoggingLibrary asked;
    DownloadSettings(asked, {3, 0x49C0}, [] { return std::vector<uint32_t>{0x10A, 0x200}; });
    LoggingLibrary given;
    DownloadSettings(given, {3, 0x49C0}, std::vector<uint32_t>{0x10A, 0x200});
    EXPECT_EQ(given.log, asked.log);
    EXPECT_EQ(given.log.size(), 8u);
}

} // namespace
