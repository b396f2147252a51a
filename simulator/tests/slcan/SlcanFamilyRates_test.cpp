// The rates the slcan families set: which rates a configuration may name,
// the S digit for a rate on a set of candidate families, the rates listed
// when one is missing, and the rates as text.
#include "simulator/slcan/SlcanFamilyRates.h"

#include <gtest/gtest.h>

namespace zarnsim::slcan {
namespace {

using Id = SlcanFamilyId;

TEST(SlcanFamilyRates, RatesSomeFamilyHas) {
    struct Case {
        uint32_t bitRate;
        uint32_t normalized;
        bool known;
        const char* text;
    };
    const Case cases[] = {
        {10000, 10000, true, "10 kbit/s"},
        {500000, 500000, true, "500 kbit/s"},
        {750000, 750000, true, "750 kbit/s"},
        {800000, 800000, true, "800 kbit/s"},
        {1000000, 1000000, true, "1 Mbit/s"},
        {83333, 83333, true, "83.3 kbit/s"},
        {83300, 83333, true, "83.3 kbit/s"},
        {75000, 75000, true, "75 kbit/s"},
        {62500, 62500, true, "62.5 kbit/s"},
        {33333, 33333, true, "33.3 kbit/s"},
        {5000, 5000, true, "5 kbit/s"},
        {300000, 300000, false, "300 kbit/s"},
        {1428571, 1428571, false, "1428571 bit/s"}, // CANable 2.x's S7: no family's rate
        {83334, 83334, false, "83334 bit/s"},
        {0, 0, false, "0 bit/s"},
        {2000000, 2000000, false, "2 Mbit/s"},
        {2500000, 2500000, false, "2.5 Mbit/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitRate);
        EXPECT_EQ(NormalizedSlcanRate(c.bitRate), c.normalized);
        EXPECT_EQ(IsSlcanFamilyRate(c.bitRate), c.known);
        EXPECT_EQ(SlcanRateText(c.normalized), c.text);
    }
}

TEST(SlcanFamilyRates, EveryRateOfEveryFamily) {
    EXPECT_EQ(SlcanRatesListText(AllSlcanFamilyRates()),
              "5000, 10000, 20000, 33333, 50000, 62500, 75000, 83333, 100000, 125000, 250000, "
              "500000, 750000, 800000 or 1000000");
    for (uint32_t rate : AllSlcanFamilyRates()) {
        EXPECT_TRUE(IsSlcanFamilyRate(rate)) << rate;
    }
}

TEST(SlcanFamilyRates, TheDigitEveryCandidateAgreesOn) {
    struct Case {
        const char* name;
        SlcanFamilySet families;
        uint32_t bitRate;
        std::optional<char> digit;
    };
    const Case cases[] = {
        {"CANable 1.x, 750k", {Id::Canable1}, 750000, '7'},
        {"CANable 1.x, 800k", {Id::Canable1}, 800000, std::nullopt},
        {"CANable 1.x, 83.3k", {Id::Canable1}, 83333, std::nullopt},
        {"CANable 2.x, 750k: S7 is no usable rate there", {Id::Canable2}, 750000, std::nullopt},
        {"CANable 2.x, 83.3k", {Id::Canable2}, 83333, '9'},
        {"CANable 2.x, python-can's 83300", {Id::Canable2}, 83300, '9'},
        {"LAWICEL, 800k", {Id::Lawicel}, 800000, '7'},
        {"USBtin, 83.3k", {Id::Usbtin}, 83333, std::nullopt},
        {"the sketch, 500k at S6 and S7: the lowest", {Id::ArduinoCanbusMonitor}, 500000, '6'},
        {"the sketch, 800k", {Id::ArduinoCanbusMonitor}, 800000, std::nullopt},
        {"CanHacker, S7 refused", {Id::ArduinoCanHacker}, 800000, std::nullopt},
        {"slcanuino, S0 refused", {Id::ArduinoSlcanuino}, 10000, std::nullopt},
        {"CANable 2.5, SA", {Id::Canable25}, 75000, 'A'},
        {"WeAct, SD", {Id::WeActUsb2CanFd}, 5000, 'D'},
        {"stock 1.x or 2.x, 500k", {Id::Canable1, Id::Canable2}, 500000, '6'},
        {"stock 1.x or 2.x, 750k", {Id::Canable1, Id::Canable2}, 750000, std::nullopt},
        {"stock 1.x or 2.x, 83.3k", {Id::Canable1, Id::Canable2}, 83333, std::nullopt},
        {"V1013, 800k", {Id::Lawicel, Id::ArduinoCanbusMonitor}, 800000, std::nullopt},
        {"V1013, 125k", {Id::Lawicel, Id::ArduinoCanbusMonitor}, 125000, '4'},
        {"no candidate", {}, 500000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommonRateDigit(c.families, c.bitRate), c.digit);
    }
}

TEST(SlcanFamilyRates, RatesListedForTheRefusal) {
    struct Case {
        const char* name;
        SlcanFamilySet families;
        uint32_t bitRate;
        std::optional<char> digit;
        const char* rates;
    };
    const Case cases[] = {
        {"CANable 1.x has no 800k",
         {Id::Canable1},
         800000,
         std::nullopt,
         "10000, 20000, 50000, 100000, 125000, 250000, 500000, 750000 or 1000000"},
        {"CANable 2.x",
         {Id::Canable2},
         750000,
         std::nullopt,
         "10000, 20000, 50000, 83333, 100000, 125000, 250000, 500000 or 1000000"},
        {"LAWICEL has 800k",
         {Id::Lawicel},
         800000,
         '7',
         "10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000 or 1000000"},
        {"stock 1.x or 2.x: neither S7 nor S9",
         {Id::Canable1, Id::Canable2},
         750000,
         std::nullopt,
         "10000, 20000, 50000, 100000, 125000, 250000, 500000 or 1000000"},
        {"slcanuino",
         {Id::ArduinoSlcanuino},
         10000,
         std::nullopt,
         "100000, 125000, 250000, 500000 or 1000000"},
        {"CANable 2.5",
         {Id::Canable25},
         5000,
         'D',
         "5000, 10000, 20000, 33333, 50000, 62500, 75000, 83333, 100000, 125000, 250000, 500000, "
         "800000 or 1000000"},
        {"none", {}, 500000, std::nullopt, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SlcanRateCheck check = CheckSlcanRate(c.families, c.bitRate);
        EXPECT_EQ(check.digit, c.digit);
        EXPECT_EQ(check.ratesText, c.rates);
    }
    EXPECT_EQ(SlcanRatesListText({500000}), "500000");
    EXPECT_EQ(SlcanRatesListText({250000, 500000}), "250000 or 500000");
}

} // namespace
} // namespace zarnsim::slcan
