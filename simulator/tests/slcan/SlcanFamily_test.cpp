// The firmware families' table, row by row where the families differ, and
// the cautious answers for an adapter that may be any of several.
#include "simulator/slcan/SlcanFamily.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnsim::slcan {
namespace {

using Id = SlcanFamilyId;
using Listen = SlcanListenOnly;
using Kind = SlcanStatusKind;

TEST(SlcanFamily, EachFamilyAsItsSourceReads) {
    struct Case {
        Id id;
        const char* name;
        uint32_t s7;
        uint32_t s9;
        Listen listenOnly;
        SlcanAnswers answers;
        SlcanReply closeWhenClosed;
        SlcanSentAnswer sent;
        Kind status;
        uint8_t busOffBits;
        uint8_t eightDigitStampsWrap; // 0: none, 1: µs at 3.6e9, 2: ms at 2^32
        bool resetsOnOpen;
    };
    const Case cases[] = {
        {Id::Canable1, "CANable 1.x firmware", 750000, 0, Listen::Impossible,
         SlcanAnswers::OnlyVersion, SlcanReply::Nothing, SlcanSentAnswer::Nothing, Kind::None, 0, 0,
         false},
        {Id::Canable2, "CANable 2.x firmware", 0, 83333, Listen::Impossible,
         SlcanAnswers::OnlyVersion, SlcanReply::Nothing, SlcanSentAnswer::Nothing, Kind::None, 0, 0,
         false},
        {Id::CanableVl2k, "CANable 2 VL2K firmware", 800000, 0, Listen::LCommand,
         SlcanAnswers::CrOrBel, SlcanReply::Bel, SlcanSentAnswer::ZLetter, Kind::Events, 0, 1,
         false},
        {Id::Canable2Kai, "CANable 2 canable2kai firmware", 800000, 0, Listen::LCommand,
         SlcanAnswers::CrOrBel, SlcanReply::Bel, SlcanSentAnswer::ZLetter, Kind::Events, 0, 1,
         false},
        {Id::Canable25, "CANable 2.5 firmware", 800000, 83333, Listen::M1ThenO,
         SlcanAnswers::CrOrBel, SlcanReply::Nothing, SlcanSentAnswer::Cr, Kind::None, 0, 0, false},
        {Id::Canable25Early, "CANable 2.5 firmware", 800000, 83333, Listen::M1ThenO,
         SlcanAnswers::OnlyVersion, SlcanReply::Nothing, SlcanSentAnswer::Nothing, Kind::None, 0, 0,
         false},
        {Id::WeActUsb2CanFd, "WeAct USB2CANFD firmware", 800000, 83333, Listen::M1ThenO,
         SlcanAnswers::CrOrBel, SlcanReply::Cr, SlcanSentAnswer::LaterCr, Kind::None, 0, 0, false},
        {Id::Usbtin, "USBtin", 800000, 0, Listen::LCommand, SlcanAnswers::CrOrBel, SlcanReply::Bel,
         SlcanSentAnswer::ZLetter, Kind::States, 0x80, 0, false},
        {Id::Lawicel, "LAWICEL CANUSB", 800000, 0, Listen::LCommand, SlcanAnswers::CrOrBel,
         SlcanReply::Bel, SlcanSentAnswer::ZLetter, Kind::Events, 0, 0, false},
        {Id::ArduinoCanbusMonitor, "Arduino sketch arduino-canbus-monitor", 500000, 83333,
         Listen::Impossible, SlcanAnswers::CrOrBel, SlcanReply::Bel, SlcanSentAnswer::Cr,
         Kind::States, 0x20, 2, true},
        {Id::ArduinoCanHacker, "Arduino sketch CanHacker", 0, 0, Listen::LThenO,
         SlcanAnswers::CrOrBel, SlcanReply::Bel, SlcanSentAnswer::CrOrNothing, Kind::None, 0, 0,
         true},
        {Id::ArduinoSlcanuino, "Arduino sketch slcanuino", 0, 0, Listen::Impossible,
         SlcanAnswers::CrOrBel, SlcanReply::Cr, SlcanSentAnswer::Cr, Kind::None, 0, 0, true},
    };
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), kSlcanFamilyCount);
    for (const Case& c : cases) {
        const SlcanFamilyInfo& family = Family(c.id);
        SCOPED_TRACE(family.source);
        EXPECT_EQ(family.id, c.id);
        EXPECT_EQ(std::string(family.name), c.name);
        EXPECT_EQ(family.rates[7], c.s7);
        EXPECT_EQ(family.rates[9], c.s9);
        EXPECT_EQ(family.listenOnly, c.listenOnly);
        EXPECT_EQ(family.answers, c.answers);
        EXPECT_EQ(family.closeWhenClosed, c.closeWhenClosed);
        EXPECT_EQ(family.sentAnswer, c.sent);
        EXPECT_EQ(family.status.kind, c.status);
        EXPECT_EQ(family.status.busOff, c.busOffBits);
        const SlcanStampFormat eight = family.stamps[1];
        switch (c.eightDigitStampsWrap) {
        case 0:
            EXPECT_EQ(eight.digits, 0);
            break;
        case 1:
            EXPECT_EQ(eight, (SlcanStampFormat{8, 3600000000u, 1000000}));
            break;
        case 2:
            EXPECT_EQ(eight, (SlcanStampFormat{8, 4294967296u, 1000}));
            break;
        }
        EXPECT_EQ(family.resetsOnOpen, c.resetsOnOpen);
    }
}

TEST(SlcanFamily, RatesBelowS7AreTheSameWhereAFamilyHasThem) {
    const uint32_t lawicel[] = {10000, 20000, 50000, 100000, 125000, 250000, 500000};
    for (const SlcanFamilyInfo& family : SlcanFamilyTable()) {
        SCOPED_TRACE(family.source);
        for (size_t digit = 0; digit < 7; ++digit) {
            if (family.rates[digit] != 0) { // slcanuino refuses S0-S2
                EXPECT_EQ(family.rates[digit], lawicel[digit]) << "S" << digit;
            }
        }
        EXPECT_EQ(family.rates[8], 1000000u);
        EXPECT_NE(family.versionAnswer, nullptr);
        // Events are read only while open (LAWICEL, VL2K); states in any state.
        if (family.status.kind == SlcanStatusKind::Events) {
            EXPECT_TRUE(family.status.openOnly);
            EXPECT_EQ(family.status.busOff, 0) << "an event family has no bus-off bit";
        }
    }
}

TEST(SlcanFamily, SetsOfCandidates) {
    SlcanFamilySet set;
    EXPECT_TRUE(set.Empty());
    EXPECT_EQ(set.Single(), std::nullopt);
    set.Add(Id::ArduinoCanbusMonitor);
    set.Add(Id::Lawicel);
    set.Add(Id::Lawicel);
    EXPECT_EQ(set.Count(), 2u);
    EXPECT_TRUE(set.Has(Id::Lawicel));
    EXPECT_FALSE(set.Has(Id::Usbtin));
    EXPECT_EQ(set.Ids(), (std::vector<Id>{Id::Lawicel, Id::ArduinoCanbusMonitor})); // table order
    EXPECT_EQ(set, (SlcanFamilySet{Id::Lawicel, Id::ArduinoCanbusMonitor}));
    EXPECT_EQ((SlcanFamilySet{Id::ArduinoSlcanuino}).Single(), Id::ArduinoSlcanuino);
}

TEST(SlcanFamily, TheCautiousAnswerWhereCandidatesDiffer) {
    struct Case {
        const char* name;
        SlcanFamilySet families;
        Listen listenOnly;
        std::optional<Kind> status; // nullopt: the candidates lay the flags out differently
        bool everyAnswers;
        std::optional<uint64_t> eightDigitWrap;
    };
    const Case cases[] = {
        {"none", {}, Listen::Impossible, std::nullopt, false, std::nullopt},
        {"USBtin", {Id::Usbtin}, Listen::LCommand, Kind::States, true, std::nullopt},
        {"V1013: LAWICEL or the sketch",
         {Id::Lawicel, Id::ArduinoCanbusMonitor},
         Listen::Impossible, // the sketch's L acknowledges
         std::nullopt,
         true,
         std::nullopt},
        {"V1010: LAWICEL or CanHacker",
         {Id::Lawicel, Id::ArduinoCanHacker},
         Listen::Impossible, // L vs L then O
         std::nullopt,
         true,
         std::nullopt},
        {"VL2K0",
         {Id::CanableVl2k, Id::Canable2Kai},
         Listen::LCommand,
         Kind::Events,
         true,
         3600000000u},
        {"stock CANable, 1.x or 2.x",
         {Id::Canable1, Id::Canable2},
         Listen::Impossible,
         Kind::None,
         false,
         std::nullopt},
        {"CANable 2.5, either version",
         {Id::Canable25, Id::Canable25Early},
         Listen::M1ThenO,
         Kind::None,
         false,
         std::nullopt},
        {"VL2K or the sketch: 8 digits of µs vs ms",
         {Id::CanableVl2k, Id::ArduinoCanbusMonitor},
         Listen::Impossible,
         std::nullopt,
         true,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommonListenOnly(c.families), c.listenOnly);
        const std::optional<SlcanStatusLayout> status = CommonStatus(c.families);
        EXPECT_EQ(status.has_value(), c.status.has_value());
        if (status && c.status) {
            EXPECT_EQ(status->kind, *c.status);
        }
        EXPECT_EQ(EveryFamilyAnswers(c.families), c.everyAnswers);
        const std::optional<SlcanStampFormat> eight = CommonStamp(c.families, 8);
        EXPECT_EQ(eight.has_value(), c.eightDigitWrap.has_value());
        if (eight && c.eightDigitWrap) {
            EXPECT_EQ(eight->wrap, *c.eightDigitWrap);
        }
    }
    // Four digits: LAWICEL's milliseconds on both; USBtin's count to 60000.
    EXPECT_EQ(CommonStamp({Id::Lawicel, Id::ArduinoCanbusMonitor}, 4),
              (SlcanStampFormat{4, 60000, 1000}));
    EXPECT_EQ(CommonStamp({Id::Lawicel, Id::Usbtin}, 4), std::nullopt);
    EXPECT_EQ(CommonStamp({Id::ArduinoSlcanuino}, 4), (SlcanStampFormat{4, 65536, 0}));
}

} // namespace
} // namespace zarnsim::slcan
