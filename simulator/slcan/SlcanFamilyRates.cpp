/*
 * Answers rate questions against the family table: which S digit sets a bit rate on a set of
 * candidate families, which rates they all share, and how a rate reads in messages. Every lookup
 * goes through FamilyDigit after 83300 is turned into 83333. CheckSlcanRate combines
 * CommonRateDigit and CommonRates into the result of the check at Open.
 */
#include "simulator/slcan/SlcanFamilyRates.h"

#include <algorithm>

#include "base/HexText.h"

namespace zarnsim::slcan {
namespace {

constexpr uint32_t kPythonCan83k3 = 83300;
constexpr uint32_t k83k3 = 83333;

// The lowest digit that sets the rate on this family.
std::optional<size_t> FamilyDigit(const SlcanFamilyInfo& family, uint32_t bitRate) {
    for (size_t digit = 0; digit < kSlcanRateDigits; ++digit) {
        // The != 0 test keeps a query for rate 0 from matching the 0 entries that mark unusable
        // digits. Scanning upward returns the lowest digit, so ArduinoCanbusMonitor's 500000, set
        // by both S6 and S7, gives 6.
        if (family.rates[digit] != 0 && family.rates[digit] == bitRate) {
            return digit;
        }
    }
    return std::nullopt;
}

// Shows a decimal only when the count is not whole: 625 tenths gives "62.5", and 10 gives "1".
std::string Tenths(uint32_t tenths, const char* unit) {
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        text += '.';
        text += static_cast<char>('0' + tenths % 10);
    }
    return text + unit;
}

} // namespace

uint32_t NormalizedSlcanRate(uint32_t bitRate) {
    return bitRate == kPythonCan83k3 ? k83k3 : bitRate;
}

bool IsSlcanFamilyRate(uint32_t bitRate) {
    const uint32_t rate = NormalizedSlcanRate(bitRate);
    for (const SlcanFamilyInfo& family : SlcanFamilyTable()) {
        if (FamilyDigit(family, rate)) {
            return true;
        }
    }
    return false;
}

std::vector<uint32_t> AllSlcanFamilyRates() {
    std::vector<uint32_t> rates;
    for (const SlcanFamilyInfo& family : SlcanFamilyTable()) {
        for (uint32_t rate : family.rates) {
            if (rate != 0) {
                rates.push_back(rate);
            }
        }
    }
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    return rates;
}

std::string SlcanRateText(uint32_t bitRate) {
    if (bitRate >= 1000000 && bitRate % 100000 == 0) {
        return Tenths(bitRate / 100000, " Mbit/s");
    }
    if (bitRate != 0 && bitRate % 100 == 0) {
        return Tenths(bitRate / 100, " kbit/s");
    }
    // Catches thirds of a kbit/s: 83333 * 3 + 1 = 250000 passes, and (83333 + 50) / 100 = 833
    // tenths gives "83.3 kbit/s". The product is widened to 64 bits so it cannot overflow. Rate 0
    // fails every test and reads "0 bit/s".
    if ((uint64_t{bitRate} * 3 + 1) % 1000 == 0) { // 83333, 33333: thirds
        return Tenths((bitRate + 50) / 100, " kbit/s");
    }
    return std::to_string(bitRate) + " bit/s";
}

std::optional<char> CommonRateDigit(const SlcanFamilySet& families, uint32_t bitRate) {
    const uint32_t rate = NormalizedSlcanRate(bitRate);
    std::optional<size_t> common;
    for (SlcanFamilyId id : families.Ids()) {
        const std::optional<size_t> digit = FamilyDigit(Family(id), rate);
        // A family without the rate, or a digit that differs from an earlier family's, ends the
        // search: {Canable1, Canable2} at 750000 fails because Canable2 has none.
        if (!digit || (common && *common != *digit)) {
            return std::nullopt;
        }
        common = digit;
    }
    if (!common) {
        return std::nullopt;
    }
    return HexDigitChar(static_cast<unsigned>(*common));
}

std::vector<uint32_t> CommonRates(const SlcanFamilySet& families) {
    std::vector<uint32_t> rates;
    const std::vector<SlcanFamilyId> ids = families.Ids();
    if (ids.empty()) {
        return rates;
    }
    // A shared rate must appear in the first family's row, so only that row's rates are tried.
    // Sort and unique then drop duplicates within the row, such as ArduinoCanbusMonitor's two
    // 500000s.
    for (uint32_t rate : Family(ids.front()).rates) {
        if (rate != 0 && CommonRateDigit(families, rate)) {
            rates.push_back(rate);
        }
    }
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    return rates;
}

std::string SlcanRatesListText(const std::vector<uint32_t>& rates) {
    if (rates.empty()) {
        return "none";
    }
    std::string text;
    for (size_t i = 0; i < rates.size(); ++i) {
        if (i > 0) {
            text += i + 1 == rates.size() ? " or " : ", ";
        }
        text += std::to_string(rates[i]);
    }
    return text;
}

SlcanRateCheck CheckSlcanRate(const SlcanFamilySet& families, uint32_t bitRate) {
    return {CommonRateDigit(families, bitRate), SlcanRatesListText(CommonRates(families))};
}

} // namespace zarnsim::slcan
