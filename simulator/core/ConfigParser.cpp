/*
 * Parses the simulator's "key = value" configuration text into a SimConfig. ParseConfigText goes
 * line by line and skips blank lines and lines starting with '#' or ';'. For each key line it
 * looks the key up in kConfigKeys, refuses unknown or repeated keys, reads the value as the row's
 * ValueKind says through ReadValue, and passes it to the row's store function, which writes into a
 * ParsedConfig. After the last line the unit list is cut to the counted number. When a remote bus
 * is set, any key that describes the simulated bus fails the load. The first fault ends parsing,
 * reported with the file, the line and a reason.
 */
#include "simulator/core/ConfigParser.h"

#include <cstdlib>
#include <algorithm>
#include <iterator>
#include <map>
#include <type_traits>

#include "base/HexText.h"

namespace zarnsim {

namespace {

// Text made only of spaces gives an empty view, so such a line counts as blank.
std::string_view Trim(std::string_view text) {
    const char* spaces = " \t\r\n";
    const size_t first = text.find_first_not_of(spaces);
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(spaces);
    return text.substr(first, last - first + 1);
}

// Decimal, or hexadecimal after "0x"; optionally negative. No other characters.
bool ParseInteger(std::string_view text, long long& value) {
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // The prefix counts only when digits follow it, so "0x" alone is read as decimal and then
    // fails on 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Twelve digits at most keep the result below 16^12 (about 2.8e14), far inside long long. An
    // empty text fails, and so does "-" alone.
    if (text.empty() || text.size() > 12) {
        return false;
    }
    long long result = 0;
    for (char c : text) {
        const std::optional<uint8_t> digit = HexDigitValue(c);
        // Every digit is read as hex and refused when it is at or above the base, so "12a" fails
        // in decimal while "0x12a" gives 298.
        if (!digit || *digit >= base) {
            return false;
        }
        result = result * base + *digit;
    }
    value = negative ? -result : result;
    return true;
}

// Hexadecimal digits with or without "0x".
bool ParseHex(std::string_view text, long long& value) {
    // Without the prefix, "0x" is put in front: "7E8" becomes "0x7E8", which is 2024. A '-' then
    // sits after the prefix and fails, so negative values never pass.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return ParseInteger(text, value);
    }
    std::string prefixed = "0x";
    prefixed += text;
    return ParseInteger(prefixed, value);
}

// How a key's value is written and checked. Count is an Integer whose every
// fault reads "<key>: expected <minimum> to <maximum>".
enum class ValueKind { Integer, Flag, HexId, Count, FaultList, Path, Endpoint, HostEndpoint, Name };

// A key's value once read: `number` for Integer, Flag, HexId and Count,
// `codes` for FaultList, `text` for Path.
struct KeyValue {
    long long number = 0;
    std::vector<uint16_t> codes;
    // Points into the configuration text, so it is valid only while that text lives; each store
    // function copies it into a std::string.
    std::string_view text;
};

// What the keys fill in. The unit keys apply to the default units; the unit
// count cuts their list once every line is read.
struct ParsedConfig {
    SimConfig config;
    // Declared after config so it can read its size; with no "units" key, every default unit
    // stays.
    size_t unitCount = config.units.size();
};

using StoreValue = void (*)(ParsedConfig&, const KeyValue&);

// Casts the number to the field's own type, so one template serves integer and flag fields alike;
// ReadValue has already held the value to the row's range.
template <auto field> void StoreNumber(ParsedConfig& parsed, const KeyValue& value) {
    using Field = std::remove_reference_t<decltype(parsed.config.*field)>;
    parsed.config.*field = static_cast<Field>(value.number);
}

template <size_t unit> void StoreUnitId(ParsedConfig& parsed, const KeyValue& value) {
    // Writes into the default unit at that index, before the count is known; the resize at the end
    // of ParseConfigText drops the unit if "units" is lower.
    parsed.config.units[unit].responseId = static_cast<uint32_t>(value.number);
}

template <size_t unit> void StoreUnitFaults(ParsedConfig& parsed, const KeyValue& value) {
    parsed.config.units[unit].faultCodes = value.codes;
}

void StoreUnitCount(ParsedConfig& parsed, const KeyValue& value) {
    parsed.unitCount = static_cast<size_t>(value.number);
}

void StoreReplayPath(ParsedConfig& parsed, const KeyValue& value) {
    parsed.config.replayPath = std::string(value.text);
    parsed.config.replay = true;
}

void StoreSocketcand(ParsedConfig& parsed, const KeyValue& value) {
    // ReadValue has already checked the address before the last colon and put the port into
    // value.number, so only the split is left to do here.
    const size_t colon = value.text.rfind(':');
    parsed.config.socketcandAddress = std::string(value.text.substr(0, colon));
    parsed.config.socketcandPort = static_cast<uint16_t>(value.number);
    parsed.config.socketcand = true;
}

void StoreSocketcandBus(ParsedConfig& parsed, const KeyValue& value) {
    parsed.config.socketcandBus = std::string(value.text);
}

void StoreRemote(ParsedConfig& parsed, const KeyValue& value) {
    const size_t colon = value.text.rfind(':');
    parsed.config.remoteHost = std::string(value.text.substr(0, colon));
    parsed.config.remotePort = static_cast<uint16_t>(value.number);
    parsed.config.remote = true;
}

void StoreRemoteBus(ParsedConfig& parsed, const KeyValue& value) {
    parsed.config.remoteBus = std::string(value.text);
}

// One row of the key table: the name as written, how its value is read, its range (a length range
// for Name), and the function that stores it.
struct ConfigKey {
    const char* name;
    ValueKind kind;
    long long minimum;
    long long maximum;
    StoreValue store;
};

// One row per key: its value's kind, its range and where it goes.
static const ConfigKey kConfigKeys[] = {
    {"bus_bitrate", ValueKind::Integer, 5000, 1000000, StoreNumber<&SimConfig::busBitRate>},
    {"seed", ValueKind::Integer, 0, 0xFFFFFFFFll, StoreNumber<&SimConfig::seed>},
    {"open_status", ValueKind::Integer, -2147483647ll - 1, 2147483647ll,
     StoreNumber<&SimConfig::openStatus>},
    {"fail_get_online_data_every", ValueKind::Integer, 0, 1000000,
     StoreNumber<&SimConfig::failGetOnlineDataEvery>},
    {"fail_define_request", ValueKind::Flag, 0, 1, StoreNumber<&SimConfig::failDefineRequest>},
    {"fail_define_request_data", ValueKind::Flag, 0, 1,
     StoreNumber<&SimConfig::failDefineRequestData>},
    {"virtual_nodes", ValueKind::Flag, 0, 1, StoreNumber<&SimConfig::virtualNodes>},
    {"units", ValueKind::Count, 0, static_cast<long long>(kMaxControlUnits), StoreUnitCount},
    {"unit1_id", ValueKind::HexId, 0, 0x7FF, StoreUnitId<0>},
    {"unit2_id", ValueKind::HexId, 0, 0x7FF, StoreUnitId<1>},
    {"unit3_id", ValueKind::HexId, 0, 0x7FF, StoreUnitId<2>},
    {"unit1_faults", ValueKind::FaultList, 0, 0xFFFF, StoreUnitFaults<0>},
    {"unit2_faults", ValueKind::FaultList, 0, 0xFFFF, StoreUnitFaults<1>},
    {"unit3_faults", ValueKind::FaultList, 0, 0xFFFF, StoreUnitFaults<2>},
    {"replay", ValueKind::Path, 0, 0, StoreReplayPath},
    {"replay_loop", ValueKind::Flag, 0, 1, StoreNumber<&SimConfig::replayLoop>},
    {"socketcand", ValueKind::Endpoint, 1, 65535, StoreSocketcand},
    {"socketcand_bus", ValueKind::Name, 1, 15, StoreSocketcandBus},
    {"socketcand_remote", ValueKind::HostEndpoint, 1, 65535, StoreRemote},
    {"socketcand_remote_bus", ValueKind::Name, 1, 15, StoreRemoteBus},
};

// The keys that describe the simulated bus, which a remote bus replaces.
constexpr const char* kSimulatedBusKeys[] = {"replay", "replay_loop", "unit1_faults",
                                             "unit2_faults", "unit3_faults"};

// "127.0.0.1" -> true; four decimal numbers 0 to 255, nothing else.
bool IsDottedIpv4(std::string_view text) {
    int parts = 0;
    size_t pos = 0;
    while (parts < 4) {
        size_t end = pos;
        // Stops after four digits, so a part like "1234" is caught as too long instead of being
        // read on.
        while (end < text.size() && end - pos < 4 && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        long long number = 0;
        if (end == pos || end - pos > 3 || !ParseInteger(text.substr(pos, end - pos), number) ||
            number > 255) {
            return false;
        }
        ++parts;
        if (parts == 4) {
            return end == text.size();
        }
        // Each of the first three parts must be followed by a dot, and after the fourth the text
        // must end, so "1.2.3.4.5" and "1.2.3" both fail.
        if (end >= text.size() || text[end] != '.') {
            return false;
        }
        pos = end + 1;
    }
    return false;
}

// "vcan-gw.local" -> true: a host name's labels of letters, digits and '-',
// separated by dots, at most 253 characters.
bool IsHostName(std::string_view text) {
    // A dotted IPv4 address also passes, being only digits and dots. Two dots in a row are refused
    // through previous.
    if (text.empty() || text.size() > 253 || text.front() == '.' || text.back() == '.') {
        return false;
    }
    char previous = '.';
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || (c == '.' && previous != '.');
        if (!ok) {
            return false;
        }
        previous = c;
    }
    return true;
}

// A bus name goes between spaces in the protocol's commands: letters, digits,
// '_', '-' and '.'.
bool IsBusName(std::string_view text) {
    // Empty text passes here; ReadValue checks the length on its own.
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// A unit answers with at most this many fault codes.
constexpr size_t kMaxFaultCodes = 32;

const ConfigKey* FindKey(std::string_view name) {
    for (const ConfigKey& key : kConfigKeys) {
        if (name == key.name) {
            return &key;
        }
    }
    return nullptr;
}

bool ParseFlag(std::string_view text, long long& value) {
    if (text == "1" || text == "yes" || text == "on" || text == "true") {
        value = 1;
        return true;
    }
    if (text == "0" || text == "no" || text == "off" || text == "false") {
        value = 0;
        return true;
    }
    return false;
}

// "0301, 0420 C073" -> {0x0301, 0x0420, 0xC073}; empty text -> no codes.
bool ParseFaultList(std::string_view text, std::vector<uint16_t>& codes, std::string& reason) {
    size_t pos = 0;
    while (pos < text.size()) {
        // Commas, spaces and tabs separate codes, and runs of them give empty items that are
        // skipped: "0301,,  0420" gives two codes.
        const size_t end = text.find_first_of(", \t", pos);
        const std::string_view item =
            text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (item.empty()) {
            continue;
        }
        long long value = 0;
        // "12345" parses as 0x12345, which is above 0xFFFF and so is refused.
        if (!ParseHex(item, value) || value < 0 || value > 0xFFFF) {
            reason = "fault code '" + std::string(item) + "' is not 1 to 4 hex digits";
            return false;
        }
        // The 33rd code fails the line.
        if (codes.size() >= kMaxFaultCodes) {
            reason = "more than 32 fault codes";
            return false;
        }
        codes.push_back(static_cast<uint16_t>(value));
    }
    return true;
}

// Reads one key's value as its kind says; false with a reason when the value
// is not valid.
bool ReadValue(const ConfigKey& key, std::string_view text, KeyValue& value, std::string& reason) {
    const std::string name = key.name;
    switch (key.kind) {
    case ValueKind::Integer:
        if (!ParseInteger(text, value.number)) {
            reason = name + ": not a number";
            return false;
        }
        break;
    case ValueKind::Flag:
        if (!ParseFlag(text, value.number)) {
            reason = name + ": expected 0 or 1 (no/yes, off/on)";
            return false;
        }
        break;
    case ValueKind::HexId:
        if (!ParseHex(text, value.number)) {
            reason = name + ": not a hex identifier";
            return false;
        }
        break;
    // Count checks its own range with its own message and returns at once, skipping the shared
    // check below.
    case ValueKind::Count:
        if (!ParseInteger(text, value.number) || value.number < key.minimum ||
            value.number > key.maximum) {
            reason = name + ": expected " + std::to_string(key.minimum) + " to " +
                     std::to_string(key.maximum);
            return false;
        }
        return true;
    case ValueKind::FaultList:
        if (!ParseFaultList(text, value.codes, reason)) {
            reason = name + ": " + reason;
            return false;
        }
        // FaultList, Path, Endpoint, HostEndpoint and Name all return before the shared check,
        // which therefore applies only to Integer, Flag and HexId.
        return true;
    case ValueKind::Path:
        if (text.empty()) {
            reason = name + ": no file name";
            return false;
        }
        value.text = text;
        return true;
    case ValueKind::Endpoint: {
        // The last colon splits address from port, and the port must be 1 to 65535.
        const size_t colon = text.rfind(':');
        if (colon == std::string_view::npos || !IsDottedIpv4(text.substr(0, colon)) ||
            !ParseInteger(text.substr(colon + 1), value.number) || value.number < key.minimum ||
            value.number > key.maximum) {
            reason = name + ": expected ADDRESS:PORT, an IPv4 address and a port 1 to 65535";
            return false;
        }
        value.text = text;
        return true;
    }
    case ValueKind::HostEndpoint: {
        const size_t colon = text.rfind(':');
        if (colon == std::string_view::npos || !IsHostName(text.substr(0, colon)) ||
            !ParseInteger(text.substr(colon + 1), value.number) || value.number < key.minimum ||
            value.number > key.maximum) {
            reason = name + ": expected HOST:PORT, an IPv4 address or a host name and a port 1 to "
                            "65535";
            return false;
        }
        value.text = text;
        return true;
    }
    case ValueKind::Name:
        // For a Name the row's minimum and maximum bound the length, here 1 to 15 characters.
        if (text.size() < static_cast<size_t>(key.minimum) ||
            text.size() > static_cast<size_t>(key.maximum) || !IsBusName(text)) {
            reason = name + ": expected 1 to 15 letters, digits, '_', '-' or '.'";
            return false;
        }
        value.text = text;
        return true;
    }
    // Integer, Flag and HexId are checked here: "unit1_id = 800" reads 0x800 and gives "unit1_id:
    // 2048 is out of range 0 to 2047".
    if (value.number < key.minimum || value.number > key.maximum) {
        reason = name + ": " + std::to_string(value.number) + " is out of range " +
                 std::to_string(key.minimum) + " to " + std::to_string(key.maximum);
        return false;
    }
    return true;
}

} // namespace

ConfigLoad ParseConfigText(std::string_view text, const std::string& fileName) {
    ParsedConfig parsed;
    // Maps each key to the line it was first given on; a failed emplace means a duplicate.
    std::map<std::string, size_t> seen; // key -> its line
    size_t lineNumber = 0;
    size_t pos = 0;
    // After the last line pos becomes size + 1, which ends the loop. A last line without '\n' is
    // still read, and a text ending in '\n' ends with an empty line that is skipped.
    while (pos <= text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string_view rawLine =
            text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
        pos = end == std::string_view::npos ? text.size() + 1 : end + 1;
        ++lineNumber;
        const std::string_view line = Trim(rawLine);
        // Only a whole line can be a comment; a '#' later in the line becomes part of the value.
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            continue;
        }
        const auto fail = [&](const std::string& reason) {
            return ConfigLoad{std::nullopt, ConfigError{fileName, lineNumber, reason}};
        };
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return fail("expected 'key = value'");
        }
        const std::string name(Trim(line.substr(0, equals)));
        const std::string_view value = Trim(line.substr(equals + 1));
        const ConfigKey* key = FindKey(name);
        if (key == nullptr) {
            return fail("unknown key '" + name + "'");
        }
        // Duplicates are caught before the value is read, so a second "seed" is reported as given
        // twice even when its value is also bad.
        if (!seen.emplace(name, lineNumber).second) {
            return fail("key '" + name + "' given twice");
        }
        KeyValue parsedValue;
        std::string reason;
        if (!ReadValue(*key, value, parsedValue, reason)) {
            return fail(reason);
        }
        key->store(parsed, parsedValue);
    }
    // The unit list is cut or extended to the count after all lines are read, so unit keys may
    // come before or after "units".
    parsed.config.units.resize(parsed.unitCount);
    // seen is ordered by key name, not by line, so the loop compares line numbers to find the
    // earliest simulated-bus key in the file.
    if (parsed.config.remote) {
        // The library never puts on a real bus a frame the user did not ask
        // for. The first such key in the file is the one named.
        const std::pair<const std::string, size_t>* first = nullptr;
        for (const auto& entry : seen) {
            const bool simulated =
                std::find(std::begin(kSimulatedBusKeys), std::end(kSimulatedBusKeys),
                          entry.first) != std::end(kSimulatedBusKeys) ||
                (entry.first == "virtual_nodes" && parsed.config.virtualNodes);
            if (simulated && (first == nullptr || entry.second < first->second)) {
                first = &entry;
            }
        }
        if (first != nullptr) {
            return ConfigLoad{std::nullopt,
                              ConfigError{fileName, first->second,
                                          first->first + ": describes the simulated bus, which "
                                                         "socketcand_remote replaces with the "
                                                         "remote one"}};
        }
    }
    return ConfigLoad{parsed.config, {}};
}

} // namespace zarnsim
