// What the simulator's configuration can change; every field has the value it
// takes without a configuration file. Plain data: the configuration knows
// nothing of how the buses behave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/CanFrame.h"

namespace zarnsim {

// A fault in a configuration or log file: where and why.
struct ConfigError {
    std::string file;
    size_t line = 0; // 0: the file as a whole
    std::string reason;
};

// What was done about an oddity of a replayed log that is no fault: where it
// first happened and what was done.
struct ReplayNote {
    std::string file;
    size_t line = 0;
    std::string reason;
};

// A control unit that answers the periodic fault-code request on its own
// identifier, with one frame per stored fault code; on the simulated bus it
// answers a diagnostic tester too, on its physical request and answer
// identifiers (ISO-TP).
struct ControlUnit {
    uint32_t responseId = 0;
    std::vector<uint16_t> faultCodes;
    uint32_t udsRequestId = 0;
    uint32_t udsResponseId = 0;
    uint32_t responsePendingMs = 0; // 0: answers at once
};

constexpr size_t kMaxControlUnits = 3;

// The units answering when the configuration does not say otherwise.
inline std::vector<ControlUnit> DefaultControlUnits() {
    return {
        {0x541, {0x0301, 0x0420}, 0x7E0, 0x7E8},
        {0x542, {0xC073}, 0x7E1, 0x7E9},
        {0x543, {}, 0x7E2, 0x7EA},
    };
}

// The vehicle identification number the units give when none is configured.
constexpr const char* kDefaultVin = "ZARNAPI0SIM000001";
constexpr size_t kVinLength = 17;

// A frame of a replayed log, at its offset from the log's first frame.
struct ReplayFrame {
    uint64_t offsetNs = 0;
    CanFrame frame;
};

// A TCP endpoint: an IPv4 address (or, where allowed, a host name) and a port.
struct Endpoint {
    std::string host;
    uint16_t port = 0;
};

struct SimConfig {
    uint32_t busBitRate = 500000;        // the bus's rate, whichever bus it is
    uint32_t seed = 1;                   // data patterns and phases of the virtual nodes
    int32_t openStatus = 0;              // what ZARNDLL_Open returns (0: it succeeds)
    uint32_t failGetOnlineDataEvery = 0; // every n-th fetch fails; 0: none
    bool failDefineRequest = false;
    bool failDefineRequestData = false;
    bool virtualNodes = true; // the generated traffic (off: a quiet bus)
    // The units that answer the periodic request: simulated ones on the
    // simulated bus; on a real bus only their identifiers count.
    std::vector<ControlUnit> units = DefaultControlUnits();
    // What the units tell a diagnostic tester on the simulated bus.
    uint32_t udsFunctionalId = 0x7DF; // functional requests, to every unit
    std::string vin = kDefaultVin;
    uint8_t isoTpBlockSize = 0;                 // the units' flow control
    uint8_t isoTpStMinMs = 0;                   // the units' flow control, 0-127 ms
    std::optional<uint8_t> isoTpPadding = 0xCC; // none: the shortest frames
    // A replayed log in place of the virtual nodes, frames relative to its first.
    bool replay = false;
    bool replayLoop = false;
    std::string replayPath;
    std::vector<ReplayFrame> replayFrames;
    uint64_t replaySpanNs = 0; // first to last frame
    // What replaying a real recording took beyond the plain format, one note
    // a kind (remote frames, time stepping back, a cut last line): the line
    // where it first happened and what was done. The library reports them.
    std::vector<ReplayNote> replayNotes;
    size_t replayRemoteFramesSkipped = 0; // the online data records cannot show them
    // The socketcand server that lets outside tools onto the bus, whichever
    // bus it is; off without an address. It binds only this address (IPv4).
    std::optional<Endpoint> toolsServer;
    std::string toolsBusName = "zarn0"; // the name a client opens
    // A socketcand server whose bus the library joins in place of the
    // simulated one; off without an address. The host is an IPv4 address or
    // a name.
    std::optional<Endpoint> joinedServer;
    std::string joinedBusName = "can0"; // the bus opened on that server
    // An slcan adapter on a COM port whose bus the library is on in place
    // of the simulated one ("COM5"); off without a port. Its rate is
    // busBitRate, one of the adapter's standard rates.
    std::optional<std::string> slcanPort;
    uint32_t slcanBaud = 115200;  // the port's; USB adapters ignore it
    bool slcanListenOnly = false; // the channel opened listening only (L)
};

// "sim.ini", 4, "unknown key 'bitrate'" -> "sim.ini(4): unknown key 'bitrate'"
std::string FormatConfigError(const ConfigError& error);

// The same form: "car.log(2): remote frame skipped, ..."
std::string FormatReplayNote(const ReplayNote& note);

struct ConfigLoad {
    std::optional<SimConfig> config; // empty: error says why
    ConfigError error;
};

} // namespace zarnsim
