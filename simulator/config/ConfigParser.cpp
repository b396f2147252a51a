#include "simulator/config/ConfigParser.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <map>
#include <type_traits>

#include "base/HexText.h"
#include "base/TextParse.h"
#include "simulator/slcan/ComPortName.h"
#include "simulator/slcan/SlcanFamilyRates.h"

namespace zarnsim {

namespace {

// A unit answers with at most this many fault codes.
constexpr size_t kMaxFaultCodes = 32;

// "0301, 0420 C073" -> {0x0301, 0x0420, 0xC073}; empty text -> no codes.
bool ParseFaultList(std::string_view text, std::vector<uint16_t>& codes, std::string& reason) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find_first_of(", \t", pos);
        const std::string_view item =
            text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (item.empty()) {
            continue;
        }
        long long value = 0;
        if (!ParseHex(item, value) || value < 0 || value > 0xFFFF) {
            reason = "fault code '" + std::string(item) + "' is not 1 to 4 hex digits";
            return false;
        }
        if (codes.size() >= kMaxFaultCodes) {
            reason = "more than 32 fault codes";
            return false;
        }
        codes.push_back(static_cast<uint16_t>(value));
    }
    return true;
}

// A key's value once read: `number` for numbers, flags and identifiers
// (`second` too for a pair; an endpoint's port), `codes` for a fault list,
// `text` for a path, an endpoint's host or a name.
struct KeyValue {
    long long number = 0;
    long long second = 0; // the answer identifier of a pair
    std::vector<uint16_t> codes;
    std::string_view text;
};

// What the keys fill in. The unit keys apply to the default units; the unit
// count cuts their list once every line is read.
struct ParsedConfig {
    SimConfig config;
    size_t unitCount = config.units.size();
};

struct ConfigKey;
// Reads a key's value; false with the reason when it is not valid.
using ReadValue = bool (*)(const ConfigKey& key, std::string_view text, KeyValue& value,
                           std::string& reason);
using StoreValue = void (*)(ParsedConfig&, const KeyValue&);

// Which bus a key belongs to: any bus, only the simulated one (it describes
// the simulated traffic), or the key picks another bus in its place.
enum class KeyScope { AnyBus, SimulatedBus, PicksBus };

// The keys given, in the order of their lines.
using SeenKeys = std::map<size_t, const ConfigKey*>;

// What a key's rule sees once every line is read: the whole configuration,
// where each key was given, and whether the bus is the simulated one.
struct RuleContext {
    const SimConfig& config;
    const SeenKeys& seen;
    bool simulatedBus;
};
// A rule that does not hold: the line to name and why.
struct RuleBreach {
    size_t line;
    std::string reason;
};
// A check across keys that a key brings along when it is given (each rule
// once, in the table's order); nullopt when it holds.
using KeyRule = std::optional<RuleBreach> (*)(const RuleContext&);

struct ConfigKey {
    const char* name;
    ReadValue read;
    long long minimum;
    long long maximum;
    StoreValue store;
    KeyScope scope = KeyScope::AnyBus;
    // For a key that picks a bus: what replaces the simulated one, as the
    // error for a key of the simulated bus says it.
    const char* replacement = nullptr;
    // For a key of any bus whose value describes the simulated one
    // ("virtual_nodes = 1"): when it does.
    bool (*describesSimulated)(const SimConfig&) = nullptr;
    KeyRule rule = nullptr;
};

// ---- Reading values --------------------------------------------------------

bool Within(const ConfigKey& key, long long number) {
    return number >= key.minimum && number <= key.maximum;
}

bool InRange(const ConfigKey& key, long long number, std::string& reason) {
    if (!Within(key, number)) {
        reason = std::string(key.name) + ": " + std::to_string(number) + " is out of range " +
                 std::to_string(key.minimum) + " to " + std::to_string(key.maximum);
        return false;
    }
    return true;
}

bool ReadInteger(const ConfigKey& key, std::string_view text, KeyValue& value,
                 std::string& reason) {
    if (!ParseInteger(text, value.number)) {
        reason = std::string(key.name) + ": not a number";
        return false;
    }
    return InRange(key, value.number, reason);
}

// An integer whose every fault reads "<key>: expected <minimum> to <maximum>".
bool ReadCount(const ConfigKey& key, std::string_view text, KeyValue& value, std::string& reason) {
    if (!ParseInteger(text, value.number) || !Within(key, value.number)) {
        reason = std::string(key.name) + ": expected " + std::to_string(key.minimum) + " to " +
                 std::to_string(key.maximum);
        return false;
    }
    return true;
}

bool ReadFlag(const ConfigKey& key, std::string_view text, KeyValue& value, std::string& reason) {
    if (text == "1" || text == "yes" || text == "on" || text == "true") {
        value.number = 1;
        return true;
    }
    if (text == "0" || text == "no" || text == "off" || text == "false") {
        value.number = 0;
        return true;
    }
    reason = std::string(key.name) + ": expected 0 or 1 (no/yes, off/on)";
    return false;
}

bool ReadHexId(const ConfigKey& key, std::string_view text, KeyValue& value, std::string& reason) {
    if (!ParseHex(text, value.number)) {
        reason = std::string(key.name) + ": not a hex identifier";
        return false;
    }
    return InRange(key, value.number, reason);
}

bool ReadFaultList(const ConfigKey& key, std::string_view text, KeyValue& value,
                   std::string& reason) {
    if (!ParseFaultList(text, value.codes, reason)) {
        reason = std::string(key.name) + ": " + reason;
        return false;
    }
    return true;
}

bool ReadPath(const ConfigKey& key, std::string_view text, KeyValue& value, std::string& reason) {
    if (text.empty()) {
        reason = std::string(key.name) + ": no file name";
        return false;
    }
    value.text = text;
    return true;
}

// "HOST:PORT" with a host that `isHost` takes and a port in the key's range;
// `form` says what is expected, for the reason.
bool ReadEndpointWith(bool (*isHost)(std::string_view), const char* form, const ConfigKey& key,
                      std::string_view text, KeyValue& value, std::string& reason) {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || !isHost(text.substr(0, colon)) ||
        !ParseInteger(text.substr(colon + 1), value.number) || !Within(key, value.number)) {
        reason = std::string(key.name) + ": expected " + form + " and a port 1 to 65535";
        return false;
    }
    value.text = text.substr(0, colon); // the host; the port is the number
    return true;
}

bool ReadEndpoint(const ConfigKey& key, std::string_view text, KeyValue& value,
                  std::string& reason) {
    return ReadEndpointWith(IsDottedIpv4, "ADDRESS:PORT, an IPv4 address", key, text, value,
                            reason);
}

// A dotted IPv4 address has a host name's form too.
bool ReadHostEndpoint(const ConfigKey& key, std::string_view text, KeyValue& value,
                      std::string& reason) {
    return ReadEndpointWith(IsHostName, "HOST:PORT, an IPv4 address or a host name", key, text,
                            value, reason);
}

// The text itself is the value when it fits; otherwise the reason says what
// the key expects.
bool TakeText(bool fits, const ConfigKey& key, std::string_view text, std::string_view expected,
              KeyValue& value, std::string& reason) {
    if (!fits) {
        reason = std::string(key.name) + ": expected " + std::string(expected);
        return false;
    }
    value.text = text;
    return true;
}

bool ReadBusName(const ConfigKey& key, std::string_view text, KeyValue& value,
                 std::string& reason) {
    const bool fits = text.size() >= static_cast<size_t>(key.minimum) &&
                      text.size() <= static_cast<size_t>(key.maximum) && IsBusName(text);
    return TakeText(fits, key, text, "1 to 15 letters, digits, '_', '-' or '.'", value, reason);
}

// "COM5": a COM port's name as Windows knows it, COM1 to COM9999.
bool ReadComPort(const ConfigKey& key, std::string_view text, KeyValue& value,
                 std::string& reason) {
    return TakeText(slcan::ComPortPath(text).has_value(), key, text,
                    "a COM port, COM1 to COM" + std::to_string(slcan::kMaxComPort), value, reason);
}

// "7E0/7E8": a unit's physical request and answer identifiers, two different
// standard ones.
bool ReadIdPair(const ConfigKey& key, std::string_view text, KeyValue& value, std::string& reason) {
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos || !ParseHex(Trim(text.substr(0, slash)), value.number) ||
        !ParseHex(Trim(text.substr(slash + 1)), value.second) || !Within(key, value.number) ||
        !Within(key, value.second)) {
        reason = std::string(key.name) + ": expected REQUEST/ANSWER, two hex identifiers 0 to 7FF";
        return false;
    }
    if (value.number == value.second) {
        reason = std::string(key.name) + ": the request and answer identifiers are the same";
        return false;
    }
    return true;
}

// 17 printable ASCII characters.
bool ReadVin(const ConfigKey& key, std::string_view text, KeyValue& value, std::string& reason) {
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7E;
    });
    return TakeText(text.size() == kVinLength && printable, key, text,
                    "17 printable ASCII characters", value, reason);
}

// A hex byte, or "none" (-1).
bool ReadPadding(const ConfigKey& key, std::string_view text, KeyValue& value,
                 std::string& reason) {
    if (text == "none") {
        value.number = -1;
        return true;
    }
    if (!ParseHex(text, value.number) || !Within(key, value.number)) {
        reason = std::string(key.name) + ": expected a hex byte (00 to FF) or none";
        return false;
    }
    return true;
}

// ---- Storing values --------------------------------------------------------

template <auto field> void StoreNumber(ParsedConfig& parsed, const KeyValue& value) {
    using Field = std::remove_reference_t<decltype(parsed.config.*field)>;
    parsed.config.*field = static_cast<Field>(value.number);
}

template <auto field> void StoreText(ParsedConfig& parsed, const KeyValue& value) {
    parsed.config.*field = std::string(value.text);
}

// "127.0.0.1:29536" -> {"127.0.0.1", 29536}, as the reader split it.
template <auto field> void StoreEndpoint(ParsedConfig& parsed, const KeyValue& value) {
    parsed.config.*field = Endpoint{std::string(value.text), static_cast<uint16_t>(value.number)};
}

template <size_t unit> void StoreUnitId(ParsedConfig& parsed, const KeyValue& value) {
    parsed.config.units[unit].responseId = static_cast<uint32_t>(value.number);
}

template <size_t unit> void StoreUnitFaults(ParsedConfig& parsed, const KeyValue& value) {
    parsed.config.units[unit].faultCodes = value.codes;
}

template <size_t unit> void StoreUnitUds(ParsedConfig& parsed, const KeyValue& value) {
    parsed.config.units[unit].udsRequestId = static_cast<uint32_t>(value.number);
    parsed.config.units[unit].udsResponseId = static_cast<uint32_t>(value.second);
}

template <size_t unit> void StoreUnitPending(ParsedConfig& parsed, const KeyValue& value) {
    parsed.config.units[unit].responsePendingMs = static_cast<uint32_t>(value.number);
}

void StorePadding(ParsedConfig& parsed, const KeyValue& value) {
    parsed.config.isoTpPadding = value.number < 0
                                     ? std::nullopt
                                     : std::optional<uint8_t>(static_cast<uint8_t>(value.number));
}

void StoreUnitCount(ParsedConfig& parsed, const KeyValue& value) {
    parsed.unitCount = static_cast<size_t>(value.number);
}

void StoreReplayPath(ParsedConfig& parsed, const KeyValue& value) {
    parsed.config.replayPath = std::string(value.text);
    parsed.config.replay = true;
}

// ---- Rules across keys -----------------------------------------------------

// The line where the key was given; 0 when it was not.
size_t LineOf(const SeenKeys& seen, const std::string& name) {
    for (const auto& [line, key] : seen) {
        if (name == key->name) {
            return line;
        }
    }
    return 0;
}

bool VirtualNodesOn(const SimConfig& config) {
    return config.virtualNodes;
}

// An slcan adapter runs at the rates its S commands set: a rate some family
// has is taken here and checked against the adapter's own at Open. The line
// of bus_bitrate is named, or of slcan when the default rate is taken.
std::optional<RuleBreach> RateOfSomeAdapter(const RuleContext& context) {
    if (slcan::IsSlcanFamilyRate(context.config.busBitRate)) {
        return std::nullopt;
    }
    const size_t rateLine = LineOf(context.seen, "bus_bitrate");
    return RuleBreach{rateLine != 0 ? rateLine : LineOf(context.seen, "slcan"),
                      "bus_bitrate: an slcan adapter runs at " +
                          slcan::SlcanRatesListText(slcan::AllSlcanFamilyRates()) + " bit/s, not " +
                          std::to_string(context.config.busBitRate)};
}

// An identifier the simulated units are met on, and the key that set it.
struct UnitIdentifier {
    uint32_t id;
    std::string key;
    const char* role; // what it is to the key, or empty
    bool periodic;    // an answer identifier of the periodic request (unitN_id)
};

// On the simulated bus each unit's requests and answers, the functional
// identifier and the periodic request's answer identifiers must all differ
// (the periodic ones may be shared): a frame on one of them must be one
// unit's business. The key given last of a colliding pair is named.
std::optional<RuleBreach> UnitIdentifiersDiffer(const RuleContext& context) {
    if (!context.simulatedBus) {
        return std::nullopt; // the units are real ones there
    }
    const SimConfig& config = context.config;
    std::vector<UnitIdentifier> ids;
    for (size_t u = 0; u < config.units.size(); ++u) {
        const std::string unit = "unit" + std::to_string(u + 1);
        ids.push_back({config.units[u].udsRequestId, unit + "_uds", "request identifier", false});
        ids.push_back({config.units[u].udsResponseId, unit + "_uds", "answer identifier", false});
        ids.push_back({config.units[u].responseId, unit + "_id", "", true});
    }
    ids.push_back({config.udsFunctionalId, "uds_functional", "", false});
    for (size_t i = 0; i < ids.size(); ++i) {
        for (size_t j = i + 1; j < ids.size(); ++j) {
            if (ids[i].id != ids[j].id || (ids[i].periodic && ids[j].periodic)) {
                continue;
            }
            const size_t lineI = LineOf(context.seen, ids[i].key);
            const size_t lineJ = LineOf(context.seen, ids[j].key);
            const UnitIdentifier& named = lineJ >= lineI ? ids[j] : ids[i];
            const UnitIdentifier& other = lineJ >= lineI ? ids[i] : ids[j];
            std::string reason = named.key + ": ";
            AppendHexDigits(reason, named.id, 3);
            reason += " is also " + other.key;
            if (*other.role != '\0') {
                reason += std::string("'s ") + other.role;
            }
            return RuleBreach{std::max(lineI, lineJ), reason};
        }
    }
    return std::nullopt;
}

// ---- The keys --------------------------------------------------------------

constexpr KeyScope kSimulated = KeyScope::SimulatedBus;
constexpr KeyScope kAny = KeyScope::AnyBus;

// One row per key: how its value is read, its range, where it goes, which
// bus it belongs to, and the rules across keys it brings along. A key that
// picks a bus names what replaces the simulated one; "virtual_nodes = 1"
// describes the simulated bus too.
static const ConfigKey kConfigKeys[] = {
    {"bus_bitrate", ReadInteger, 5000, 1000000, StoreNumber<&SimConfig::busBitRate>},
    {"seed", ReadInteger, 0, 0xFFFFFFFFll, StoreNumber<&SimConfig::seed>},
    {"open_status", ReadInteger, -2147483647ll - 1, 2147483647ll,
     StoreNumber<&SimConfig::openStatus>},
    {"fail_get_online_data_every", ReadInteger, 0, 1000000,
     StoreNumber<&SimConfig::failGetOnlineDataEvery>},
    {"fail_define_request", ReadFlag, 0, 1, StoreNumber<&SimConfig::failDefineRequest>},
    {"fail_define_request_data", ReadFlag, 0, 1, StoreNumber<&SimConfig::failDefineRequestData>},
    {"virtual_nodes", ReadFlag, 0, 1, StoreNumber<&SimConfig::virtualNodes>, kAny, nullptr,
     VirtualNodesOn},
    {"units", ReadCount, 0, static_cast<long long>(kMaxControlUnits), StoreUnitCount},
    {"unit1_id", ReadHexId, 0, 0x7FF, StoreUnitId<0>, kAny, nullptr, nullptr,
     UnitIdentifiersDiffer},
    {"unit2_id", ReadHexId, 0, 0x7FF, StoreUnitId<1>, kAny, nullptr, nullptr,
     UnitIdentifiersDiffer},
    {"unit3_id", ReadHexId, 0, 0x7FF, StoreUnitId<2>, kAny, nullptr, nullptr,
     UnitIdentifiersDiffer},
    {"unit1_faults", ReadFaultList, 0, 0xFFFF, StoreUnitFaults<0>, kSimulated},
    {"unit2_faults", ReadFaultList, 0, 0xFFFF, StoreUnitFaults<1>, kSimulated},
    {"unit3_faults", ReadFaultList, 0, 0xFFFF, StoreUnitFaults<2>, kSimulated},
    {"unit1_uds", ReadIdPair, 0, 0x7FF, StoreUnitUds<0>, kSimulated, nullptr, nullptr,
     UnitIdentifiersDiffer},
    {"unit2_uds", ReadIdPair, 0, 0x7FF, StoreUnitUds<1>, kSimulated, nullptr, nullptr,
     UnitIdentifiersDiffer},
    {"unit3_uds", ReadIdPair, 0, 0x7FF, StoreUnitUds<2>, kSimulated, nullptr, nullptr,
     UnitIdentifiersDiffer},
    {"unit1_response_pending_ms", ReadInteger, 0, 30000, StoreUnitPending<0>, kSimulated},
    {"unit2_response_pending_ms", ReadInteger, 0, 30000, StoreUnitPending<1>, kSimulated},
    {"unit3_response_pending_ms", ReadInteger, 0, 30000, StoreUnitPending<2>, kSimulated},
    {"uds_functional", ReadHexId, 0, 0x7FF, StoreNumber<&SimConfig::udsFunctionalId>, kSimulated,
     nullptr, nullptr, UnitIdentifiersDiffer},
    {"vin", ReadVin, 0, 0, StoreText<&SimConfig::vin>, kSimulated},
    {"isotp_block_size", ReadInteger, 0, 255, StoreNumber<&SimConfig::isoTpBlockSize>, kSimulated},
    {"isotp_stmin_ms", ReadInteger, 0, 127, StoreNumber<&SimConfig::isoTpStMinMs>, kSimulated},
    {"isotp_padding", ReadPadding, 0, 0xFF, StorePadding, kSimulated},
    {"replay", ReadPath, 0, 0, StoreReplayPath, kSimulated},
    {"replay_loop", ReadFlag, 0, 1, StoreNumber<&SimConfig::replayLoop>, kSimulated},
    {"socketcand", ReadEndpoint, 1, 65535, StoreEndpoint<&SimConfig::toolsServer>},
    {"socketcand_bus", ReadBusName, 1, 15, StoreText<&SimConfig::toolsBusName>},
    {"socketcand_remote", ReadHostEndpoint, 1, 65535, StoreEndpoint<&SimConfig::joinedServer>,
     KeyScope::PicksBus, "the remote one"},
    {"socketcand_remote_bus", ReadBusName, 1, 15, StoreText<&SimConfig::joinedBusName>},
    {"slcan", ReadComPort, 0, 0, StoreText<&SimConfig::slcanPort>, KeyScope::PicksBus,
     "the adapter's", nullptr, RateOfSomeAdapter},
    {"slcan_baud", ReadInteger, 1200, 4000000, StoreNumber<&SimConfig::slcanBaud>},
    {"slcan_listen_only", ReadFlag, 0, 1, StoreNumber<&SimConfig::slcanListenOnly>},
};

const ConfigKey* FindKey(std::string_view name) {
    for (const ConfigKey& key : kConfigKeys) {
        if (name == key.name) {
            return &key;
        }
    }
    return nullptr;
}

bool DescribesSimulatedBus(const ConfigKey& key, const SimConfig& config) {
    return key.scope == KeyScope::SimulatedBus ||
           (key.describesSimulated != nullptr && key.describesSimulated(config));
}

// A key that picks another bus rules out a second one and the keys that
// describe the simulated bus: the library never puts on a real bus a frame the
// user did not ask for. The first offending line is named.
std::optional<ConfigError> CheckBusChoice(const SeenKeys& seen, const SimConfig& config,
                                          const std::string& fileName) {
    const ConfigKey* picked = nullptr;
    for (const auto& [line, key] : seen) {
        if (key->scope != KeyScope::PicksBus) {
            continue;
        }
        if (picked != nullptr) {
            return ConfigError{fileName, line,
                               std::string(picked->name) + " and " + key->name +
                                   ": the library is on one bus at a time"};
        }
        picked = key;
    }
    if (picked == nullptr) {
        return std::nullopt;
    }
    for (const auto& [line, key] : seen) {
        if (DescribesSimulatedBus(*key, config)) {
            return ConfigError{fileName, line,
                               std::string(key->name) + ": describes the simulated bus, which " +
                                   picked->name + " replaces with " + picked->replacement};
        }
    }
    return std::nullopt;
}

// The rules of the keys given, each once, in the table's order; the first
// that does not hold.
std::optional<RuleBreach> BreachedRule(const SeenKeys& seen, const SimConfig& config) {
    bool simulatedBus = true;
    for (const auto& entry : seen) {
        simulatedBus = simulatedBus && entry.second->scope != KeyScope::PicksBus;
    }
    const RuleContext context{config, seen, simulatedBus};
    std::vector<KeyRule> checked;
    for (const ConfigKey& key : kConfigKeys) {
        if (key.rule == nullptr || LineOf(seen, key.name) == 0 ||
            std::find(checked.begin(), checked.end(), key.rule) != checked.end()) {
            continue;
        }
        checked.push_back(key.rule);
        if (std::optional<RuleBreach> breach = key.rule(context)) {
            return breach;
        }
    }
    return std::nullopt;
}

} // namespace

ConfigLoad ParseConfigText(std::string_view text, const std::string& fileName) {
    ParsedConfig parsed;
    SeenKeys seen;
    size_t lineNumber = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string_view rawLine =
            text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
        pos = end == std::string_view::npos ? text.size() + 1 : end + 1;
        ++lineNumber;
        const std::string_view line = Trim(rawLine);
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
        const ConfigKey* key = FindKey(name);
        if (key == nullptr) {
            return fail("unknown key '" + name + "'");
        }
        if (LineOf(seen, name) != 0) {
            return fail("key '" + name + "' given twice");
        }
        seen.emplace(lineNumber, key);
        KeyValue value;
        std::string reason;
        if (!key->read(*key, Trim(line.substr(equals + 1)), value, reason)) {
            return fail(reason);
        }
        key->store(parsed, value);
    }
    parsed.config.units.resize(parsed.unitCount);
    if (std::optional<ConfigError> error = CheckBusChoice(seen, parsed.config, fileName)) {
        return ConfigLoad{std::nullopt, std::move(*error)};
    }
    if (std::optional<RuleBreach> breach = BreachedRule(seen, parsed.config)) {
        return ConfigLoad{std::nullopt, ConfigError{fileName, breach->line, breach->reason}};
    }
    return ConfigLoad{parsed.config, {}};
}

} // namespace zarnsim
