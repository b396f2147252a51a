// The bus rates the slcan families can set, and which S command sets a
// rate on a given adapter.
//
// A configuration may name any rate some family has: the LAWICEL nine (S7
// 800 kbit/s), CANable 1.x's 750 kbit/s, 83.3 kbit/s (S9 on CANable 2.x,
// CANable 2.5, WeAct and an Arduino sketch) and CANable 2.5's and WeAct's
// 75, 62.5, 33.3 and 5 kbit/s. 83.3 kbit/s is 83,333 bit/s (10 MHz / 120 on
// CANable 2.x); python-can writes it 83300, and both spellings mean it:
//
//   NormalizedSlcanRate(83300)  -> 83333      NormalizedSlcanRate(500000) -> 500000
//   IsSlcanFamilyRate(750000)   -> true       IsSlcanFamilyRate(83300)    -> true
//   IsSlcanFamilyRate(300000)   -> false
//   SlcanRateText(83333)        -> "83.3 kbit/s", SlcanRateText(62500) -> "62.5 kbit/s"
//
// The S digit for a rate on an adapter that may be any of several families
// is the one they all agree on; where they disagree there is none (the
// cautious answer: S7 on "CANable 1.x or 2.x" is 750 kbit/s on one and no
// usable rate on the other):
//
//   CommonRateDigit({Canable1}, 750000)            -> '7'
//   CommonRateDigit({Lawicel}, 750000)             -> nullopt
//   CommonRateDigit({Canable1, Canable2}, 750000)  -> nullopt
//   CommonRateDigit({Canable1, Canable2}, 500000)  -> '6'
//   CommonRateDigit({Canable25}, 75000)            -> 'A'
//   CheckSlcanRate({Canable1}, 800000)  -> no digit; rates "10000, 20000, 50000,
//       100000, 125000, 250000, 500000, 750000 or 1000000"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/slcan/SlcanFamily.h"

namespace zarnsim::slcan {

// 83300 -> 83333; any other rate as it is.
uint32_t NormalizedSlcanRate(uint32_t bitRate);

// Whether some family's S command sets the rate (normalized first).
bool IsSlcanFamilyRate(uint32_t bitRate);

// Every rate some family sets, lowest first, for the configuration's error:
// 5000, 10000, 20000, 33333, 50000, …, 750000, 800000, 1000000.
std::vector<uint32_t> AllSlcanFamilyRates();

// For messages: "10 kbit/s", "62.5 kbit/s", "1 Mbit/s"; a third of a kbit/s
// count to a tenth, 83333 -> "83.3 kbit/s"; other rates "1428571 bit/s".
std::string SlcanRateText(uint32_t bitRate);

// The digit after S ('0'-'9', 'A'-'D') that sets the rate on every family of
// the set, the lowest where a family has it twice; nullopt where one lacks
// it or they disagree, and for an empty set.
std::optional<char> CommonRateDigit(const SlcanFamilySet& families, uint32_t bitRate);

// The rates every family of the set can set, lowest first.
std::vector<uint32_t> CommonRates(const SlcanFamilySet& families);

// Rates in bit/s as a configuration writes them: {10000, 20000, 50000} ->
// "10000, 20000 or 50000"; {} -> "none".
std::string SlcanRatesListText(const std::vector<uint32_t>& rates);

// The rate check at Open: the digit to send, or none and the rates the
// adapter has, for the message that refuses the rate.
struct SlcanRateCheck {
    std::optional<char> digit;
    std::string ratesText; // SlcanRatesListText(CommonRates(families))
};
SlcanRateCheck CheckSlcanRate(const SlcanFamilySet& families, uint32_t bitRate);

} // namespace zarnsim::slcan
