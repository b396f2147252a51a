// Which family an slcan adapter runs, from its answers to V, v and N, and
// which read-only probe to ask next.
#include "simulator/slcan/SlcanIdentify.h"

#include <gtest/gtest.h>

namespace zarnsim::slcan {
namespace {

using Id = SlcanFamilyId;
using Answer = SlcanProbeAnswer;

// Checks IdentifySlcanFamily and NextSlcanProbe against a table of answers to the V, v and N
// probes, then checks the rules and listening-only mode an identification yields. Each case feeds
// one SlcanProbeAnswers triple to both functions, so the candidate set, the build text and the
// next probe all come from the same answers. A value-initialised answer marks a probe not yet
// asked. It is kept apart from NoAnswer (asked, nothing came back), Bel (refused) and Text("") (a
// bare CR), and the V1013 rows depend on that difference.
const Answer kNotAsked{};

// Every case runs through the same four checks, so each row fixes the candidates, the build and
// the next probe together for one set of answers.
TEST(SlcanIdentify, FromTheProbesAnswers) {
    struct Case {
        const char* name;
        Answer version;
        Answer details;
        Answer serial;
        // More than one family is expected when the answers so far do not tell them apart; an
        // empty set means not recognised.
        SlcanFamilySet families;
        // What identification keeps of the version text: the word before the space for the stock
        // firmware ("8ca5d39"), the Slcan field as "Slcan 105", the part before the underscore for
        // WeAct, and V and v joined for V0100.
        const char* build;
        std::optional<char> next; // the probe to ask after these answers
    };
    // Trace of the long-text row: the TAB becomes a space and byte 0x01 becomes '?'. Counting
    // "Adapter v9 ? with a version text longer " gives exactly 40 characters, and "..." is
    // appended after them. An answer of "V" alone is not recognised, yet it is still kept as the
    // build.
    const Case cases[] = {
        // The stock CANables: "<git describe> <remote>"; 2.x keeps the remote from "github" on.
        {"CANable 1.x, its own clone",
         Answer::Text("8ca5d39 https://github.com/normaldotcom/canable-fw.git"),
         kNotAsked,
         kNotAsked,
         {Id::Canable1},
         "8ca5d39",
         std::nullopt},
        {"CANable 1.x, a fork over SSH, dirty",
         Answer::Text("v1.0-3-g1234567-dirty git@github.com:someone/firmware.git"),
         kNotAsked,
         kNotAsked,
         {Id::Canable1},
         "v1.0-3-g1234567-dirty",
         std::nullopt},
        {"CANable 2.x",
         Answer::Text("b158aa7 github.com/normaldotcom/canable2-fw.git"),
         kNotAsked,
         kNotAsked,
         {Id::Canable2},
         "b158aa7",
         std::nullopt},
        {"CANable 2.x, a fork of 93 characters",
         Answer::Text("v2.0-17-gabcdef0-dirty github.com:some-long-user-name/"
                      "canable2-fw-with-a-much-longer-name.git"),
         kNotAsked,
         kNotAsked,
         {Id::Canable2},
         "v2.0-17-gabcdef0-dirty",
         std::nullopt},
        {"a stock CANable whose remote does not tell",
         Answer::Text("1a2b3c4 https://gitlab.example.com/fw.git"),
         Answer::NoAnswer(),
         Answer::NoAnswer(),
         {Id::Canable1, Id::Canable2},
         "1a2b3c4",
         std::nullopt},
        {"a stock CANable built without a remote",
         Answer::Text("8ca5d39 "),
         kNotAsked,
         kNotAsked,
         {Id::Canable1, Id::Canable2},
         "8ca5d39",
         std::nullopt},
        // The CANable 2 forks.
        {"VL2K",
         Answer::Text("VL2K4"),
         kNotAsked,
         kNotAsked,
         {Id::CanableVl2k},
         "VL2K4",
         std::nullopt},
        {"VL2K0: canable2-fw or canable2kai",
         Answer::Text("VL2K0"),
         kNotAsked,
         kNotAsked,
         {Id::CanableVl2k, Id::Canable2Kai},
         "VL2K0",
         'v'},
        {"VL2K0 told by v: canable2kai",
         Answer::Text("VL2K0"),
         Answer::Text("v: hardware=\"CANable2.0\", software=\"v0.1\", "
                      "url=\"github.com/Nakakiyo092/canable2kai\""),
         kNotAsked,
         {Id::Canable2Kai},
         "VL2K0",
         std::nullopt},
        {"VL2K0 told by v: canable2-fw",
         Answer::Text("VL2K0 f32a859 github.com/x/canable2-fw"),
         Answer::Text("v: hardware=\"CANable2.0\", software=\"f32a859\", "
                      "url=\"github.com/Nakakiyo092/canable2-fw\""),
         kNotAsked,
         {Id::CanableVl2k},
         "VL2K0",
         std::nullopt},
        {"CANable 2.5, Slcan 105: CR/BEL",
         Answer::Text("+Board: MKS Makerbase\tMCU: STM32G431\tDevID: 0x468\tFirmware: 250606\t"
                      "Slcan: 105\tClock: 160\tChannels: 1\tQuartz: Yes\tLimits: 1 2 3 4 5 6 7 "
                      "8\tHAL: 1.2.3\tSerial: 0123ABCD"),
         Answer::Bel(),
         kNotAsked,
         {Id::Canable25},
         "Slcan 105",
         std::nullopt},
        {"CANable 2.5, Slcan 103: answers only V",
         Answer::Text("+Board: Multiboard\tMCU: STM32G431\tSlcan: 103\tClock: 160"),
         kNotAsked,
         kNotAsked,
         {Id::Canable25Early},
         "Slcan 103",
         std::nullopt},
        {"CANable 2.5 without its version field",
         Answer::Text("+Board: Multiboard"),
         kNotAsked,
         kNotAsked,
         {Id::Canable25, Id::Canable25Early},
         "",
         std::nullopt},
        {"WeAct",
         Answer::Text("WeAct Studio V1.0.0.3_1a2b3c4d"),
         kNotAsked,
         kNotAsked,
         {Id::WeActUsb2CanFd},
         "V1.0.0.3",
         std::nullopt},
        // USBtin, LAWICEL and the Arduino sketches.
        {"USBtin, v to ask",
         Answer::Text("V0100"),
         kNotAsked,
         kNotAsked,
         {Id::Usbtin},
         "V0100",
         'v'},
        {"USBtin 1.8",
         Answer::Text("V0100"),
         Answer::Text("v0108"),
         kNotAsked,
         {Id::Usbtin},
         "V0100 v0108",
         std::nullopt},
        {"V1013, v to ask",
         Answer::Text("V1013"),
         kNotAsked,
         kNotAsked,
         {Id::Lawicel, Id::ArduinoCanbusMonitor},
         "V1013",
         'v'},
        {"V1013, v V1013: the sketch",
         Answer::Text("V1013"),
         Answer::Text("V1013"),
         Answer::Text("NA123"),
         {Id::ArduinoCanbusMonitor},
         "V1013",
         std::nullopt},
        {"V1013, v refused: LAWICEL",
         Answer::Text("V1013"),
         Answer::Bel(),
         kNotAsked,
         {Id::Lawicel},
         "V1013",
         std::nullopt},
        {"V1013, v unanswered: either",
         Answer::Text("V1013"),
         Answer::NoAnswer(),
         Answer::Text("NA123"),
         {Id::Lawicel, Id::ArduinoCanbusMonitor},
         "V1013",
         std::nullopt},
        {"V1010, v v0107: CanHacker",
         Answer::Text("V1010"),
         Answer::Text("v0107"),
         Answer::Text("N0001"),
         {Id::ArduinoCanHacker},
         "V1010",
         std::nullopt},
        {"V1010, v to ask",
         Answer::Text("V1010"),
         kNotAsked,
         kNotAsked,
         {Id::Lawicel, Id::ArduinoCanHacker},
         "V1010",
         'v'},
        {"V1234, N to ask",
         Answer::Text("V1234"),
         Answer::Bel(),
         kNotAsked,
         {Id::Lawicel, Id::ArduinoSlcanuino},
         "V1234",
         'N'},
        {"V1234, N N1234: slcanuino",
         Answer::Text("V1234"),
         kNotAsked,
         Answer::Text("N1234"),
         {Id::ArduinoSlcanuino},
         "V1234",
         std::nullopt},
        {"LAWICEL's form",
         Answer::Text("V2020"),
         kNotAsked,
         kNotAsked,
         {Id::Lawicel},
         "V2020",
         std::nullopt},
        // Not recognised.
        {"some text", Answer::Text("hello"), kNotAsked, kNotAsked, {}, "hello", std::nullopt},
        {"a long text with a TAB and a byte not text",
         Answer::Text("Adapter\tv9 \x01 with a version text longer than forty characters"),
         kNotAsked,
         kNotAsked,
         {},
         "Adapter v9 ? with a version text longer ...",
         std::nullopt},
        {"no answer to V", Answer::NoAnswer(), kNotAsked, kNotAsked, {}, "", std::nullopt},
        {"V refused", Answer::Bel(), kNotAsked, kNotAsked, {}, "", std::nullopt},
        {"a bare CR", Answer::Text(""), kNotAsked, kNotAsked, {}, "", std::nullopt},
        {"V alone", Answer::Text("V"), kNotAsked, kNotAsked, {}, "V", std::nullopt},
    };
    // SCOPED_TRACE prefixes any failure with the case name, since all cases share these
    // expectations.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order is V, v, N. A row whose candidates differ on v, with v not yet asked, expects
        // 'v' (VL2K0, V0100, V1013, V1010). V1234 with v refused expects 'N', because only N tells
        // the slcanuino sketch apart.
        const SlcanProbeAnswers answers{c.version, c.details, c.serial};
        const SlcanIdentification identification = IdentifySlcanFamily(answers);
        EXPECT_EQ(identification.candidates, c.families);
        EXPECT_EQ(identification.build, c.build);
        // Recognised() must agree with a non-empty candidate set, including the rows that leave
        // two candidates.
        EXPECT_EQ(identification.Recognised(), !c.families.Empty());
        // Once the needed probe has an answer, even NoAnswer, nothing more is asked, as the
        // "V1013, v unanswered" row shows.
        EXPECT_EQ(NextSlcanProbe(answers), c.next);
    }
}

// An identification with no candidates is still driven by LAWICEL's rules, but it is never trusted
// to listen only with L.
TEST(SlcanIdentify, RulesAndListeningOnlyOfWhatWasFound) {
    SlcanIdentification notRecognised;
    EXPECT_EQ(notRecognised.Rules(), (SlcanFamilySet{Id::Lawicel}));
    EXPECT_EQ(notRecognised.ListenOnly(), SlcanListenOnly::Impossible); // not LAWICEL's L
    // A single LAWICEL candidate gets the L command.
    SlcanIdentification lawicel{{Id::Lawicel}, "V1013"};
    EXPECT_EQ(lawicel.ListenOnly(), SlcanListenOnly::LCommand);
    // With two candidates Rules() keeps both. Listening only is Impossible because the sketch
    // family cannot listen only (see the rules test), so no single command suits both candidates.
    SlcanIdentification either{{Id::Lawicel, Id::ArduinoCanbusMonitor}, "V1013"};
    EXPECT_EQ(either.Rules(), either.candidates);
    EXPECT_EQ(either.ListenOnly(), SlcanListenOnly::Impossible);
}

} // namespace
} // namespace zarnsim::slcan
