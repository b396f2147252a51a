// What the simulator's configuration can change; every field has the value it
// takes without a configuration file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/core/PeriodicRequest.h"
#include "simulator/core/ScriptedSource.h"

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

struct SimConfig {
    uint32_t busBitRate = 500000;        // the virtual nodes' rate
    uint32_t seed = 1;                   // data patterns and phases of the virtual nodes
    int32_t openStatus = 0;              // what ZARNDLL_Open returns (0: it succeeds)
    uint32_t failGetOnlineDataEvery = 0; // every n-th fetch fails; 0: none
    bool failDefineRequest = false;
    bool failDefineRequestData = false;
    bool virtualNodes = true; // the generated traffic (off: a quiet bus)
    std::vector<ControlUnit> units = DefaultControlUnits();
    // A replayed log in place of the virtual nodes, frames relative to its first.
    bool replay = false;
    bool replayLoop = false;
    std::string replayPath;
    std::vector<ScriptedFrame> replayFrames;
    uint64_t replaySpanNs = 0; // first to last frame
    // What replaying a real recording took beyond the plain format, one note
    // a kind (remote frames, time stepping back, a cut last line): the line
    // where it first happened and what was done. The library reports them.
    std::vector<ReplayNote> replayNotes;
    size_t replayRemoteFramesSkipped = 0; // the online data records cannot show them
    // The socketcand server that lets outside tools onto the bus; off without
    // an address. It binds only this address (IPv4, dotted).
    bool socketcand = false;
    std::string socketcandAddress;
    uint16_t socketcandPort = 0;
    std::string socketcandBus = "zarn0"; // the name a client opens
    // A remote socketcand server whose bus the library joins in place of the
    // simulated one; off without an address. The host is an IPv4 address or
    // a name.
    bool remote = false;
    std::string remoteHost;
    uint16_t remotePort = 0;
    std::string remoteBus = "can0"; // the bus opened on that server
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
