// How an adapter is driven once its family is known: each family's rules,
// and the cautious answer where candidates remain or none was recognised.
#include "simulator/slcan/SlcanRules.h"

#include <gtest/gtest.h>

namespace zarnsim::slcan {
namespace {

using Id = SlcanFamilyId;
using Listen = SlcanListenOnly;

// Checks RulesOf, which turns an identification into the settings a session drives an adapter by:
// whether it answers commands and the close, how it listens only, whether and how F status is
// read, whether f names the node state, and how 4- and 8-digit stamps are read. An empty candidate
// set falls back to the LAWICEL family's rules but is never allowed to listen only. Two candidates
// get a cautious mix, with F never sent because the two read it differently.
TEST(SlcanRules, EachFamilyAndTheCautiousAnswer) {
    struct Case {
        const char* name;
        SlcanFamilySet candidates;
        bool answers;
        bool answersClose;
        Listen listenOnly;
        std::optional<SlcanStatusKind> status; // nullopt: F never sent
        bool namesNodeState;
        SlcanStampFormat stamp4;
        SlcanStampFormat stamp8;
    };
    // These are the formats most families share; the first field is the digit count. The rows that
    // differ mark the families whose own stamp meaning is known.
    const SlcanStampFormat ms4{4, 60000, 1000};
    const SlcanStampFormat unknown8{8, 0, 1000000};
    const Case cases[] = {
        {"CANable 1.x",
         {Id::Canable1},
         false,
         false,
         Listen::Impossible,
         std::nullopt,
         false,
         ms4,
         unknown8},
        {"CANable 2.5: C never answered, F a filter",
         {Id::Canable25},
         true,
         false,
         Listen::M1ThenO,
         std::nullopt,
         false,
         ms4,
         unknown8},
        {"VL2K",
         {Id::CanableVl2k},
         true,
         true,
         Listen::LCommand,
         SlcanStatusKind::Events,
         true,
         ms4,
         {8, 3600000000u, 1000000}},
        {"USBtin: its ms count reaches 60000",
         {Id::Usbtin},
         true,
         true,
         Listen::LCommand,
         SlcanStatusKind::States,
         false,
         {4, 60001, 1000},
         unknown8},
        {"the Arduino sketch",
         {Id::ArduinoCanbusMonitor},
         true,
         true,
         Listen::Impossible,
         SlcanStatusKind::States,
         false,
         ms4,
         {8, 4294967296u, 1000}},
        {"slcanuino: its 4 digits count frames",
         {Id::ArduinoSlcanuino},
         true,
         true,
         Listen::Impossible,
         std::nullopt,
         false,
         {4, 65536, 0},
         unknown8},
        {"LAWICEL or the sketch: listening only and F not trusted",
         {Id::Lawicel, Id::ArduinoCanbusMonitor},
         true,
         true,
         Listen::Impossible,
         std::nullopt,
         false,
         ms4,
         unknown8},
        {"not recognised: LAWICEL's rules, never listening only",
         {},
         true,
         true,
         Listen::Impossible,
         SlcanStatusKind::Events,
         false,
         ms4,
         unknown8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // RulesOf takes a whole identification, but only the candidates vary between rows.
        const SlcanRules rules = RulesOf({c.candidates, "x"});
        // The expected families are the candidates themselves, or {Lawicel} when none were
        // recognised.
        EXPECT_EQ(rules.families,
                  c.candidates.Empty() ? SlcanFamilySet{Id::Lawicel} : c.candidates);
        EXPECT_EQ(rules.answers, c.answers);
        EXPECT_EQ(rules.answersClose, c.answersClose);
        EXPECT_EQ(rules.listenOnly, c.listenOnly);
        // Presence is compared before kind, so a row that must never poll F fails if any status is
        // set.
        EXPECT_EQ(rules.status.has_value(), c.status.has_value());
        if (rules.status && c.status) {
            EXPECT_EQ(rules.status->kind, *c.status);
        }
        EXPECT_EQ(rules.namesNodeState, c.namesNodeState);
        // A stamp format compares in every field, so USBtin differs from ms4 only by 60001 against
        // 60000.
        EXPECT_EQ(rules.stamp4, c.stamp4);
        EXPECT_EQ(rules.stamp8, c.stamp8);
    }
}

} // namespace
} // namespace zarnsim::slcan
