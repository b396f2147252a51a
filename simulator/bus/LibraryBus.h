// The bus the library is on, whichever kind it is: the simulated bus
// (simulated/SimulatedBus.h) or a socketcand server's bus that the library
// joins (joined/JoinedBus.h). The library (library/Simulator.h) picks the kind
// at Open (library/BusFactory.h) and drives it through these steps; the bus
// hands every frame that ended on it, and every periodic-request cycle with
// its answers, to the library's BusSink.
//
//   bus->Open(sink)                          -> false: it said why, nothing runs
//   bus->GoOnline(t, {500 kbit/s, receiving})
//   bus->SendOwn(frame 123, t)               -> true: it goes onto the bus
//   bus->AdvanceTo(t + 100 ms)               -> sink.FrameCarried(...) for each frame by then
//   bus->GoOffline(t + 1 s)                  -> {} (nothing was left waiting)
//   bus->Close()
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simulator/bus/BusFrame.h"
#include "simulator/bus/PeriodicRequest.h"
#include "simulator/bus/ToolsExchange.h"
#include "simulator/platform/LinkTransport.h"

namespace zarnsim {

// What the library does with what the bus carried.
class BusSink {
  public:
    virtual ~BusSink() = default;
    // A frame ended on the bus at frame.endNs, on the library's clock.
    virtual void FrameCarried(const TimedFrame& frame) = 0;
    // A periodic-request cycle: the request first, then its answers.
    virtual void SequenceDone(const std::vector<TimedFrame>& frames) = 0;
};

// What any bus needs from the library's surroundings.
struct BusServices {
    std::function<uint64_t()> clock;             // the library's clock, nanoseconds
    std::function<void(const std::string&)> log; // what the bus has to say
    // Wakes the bus's thread (from any thread, never blocking): something
    // came in from outside that the bus should take now. May be empty.
    std::function<void()> wakeBus;
    // What a real bus's link runs on, when given (a test's stand-in, a
    // benchmark's pseudo-terminal); else the system's (a TCP connection, the
    // COM port). The one seam between the real buses and the world.
    net::TransportMaker makeTransport;
};

// How the interface goes online: the rate its bit-timing word sets up, and
// whether that rate can follow the bus's (within 2 %). At another rate the
// interface hears nothing and cannot send; the bus goes on for the tools.
struct OnlineRate {
    double interfaceRate = 0;
    bool receiving = false;
};

// What the bus counts for the library's figures.
struct BusFigures {
    uint64_t busyNs = 0;         // time the bus was busy since going online
    uint64_t ownFramesLost = 0;  // the interface's frames that could not go
    uint64_t toolFramesLost = 0; // tools' frames that could not go
    uint64_t cyclesCut = 0;      // periodic-request cycles cut by going offline
};

// What was under way when the interface went offline and now never will be:
// frames handed over that had not gone onto the bus (counted in the
// figures too), and a periodic-request cycle still waiting for answers.
struct OfflineEdge {
    uint64_t ownFramesNotSent = 0;
    uint64_t toolFramesNotSent = 0;
    bool cycleCut = false;
    // What else the bus has to say of its time online (the simulated units'
    // diagnostic transfers ended short).
    std::vector<std::string> said;
};

class LibraryBus {
  public:
    virtual ~LibraryBus() = default;

    // From the library's Open to its Close. False when the bus cannot be had
    // (it has said why and left nothing running).
    virtual bool Open(BusSink& sink) = 0;
    virtual void Close() = 0;

    virtual void GoOnline(uint64_t nowNs, const OnlineRate& rate) = 0;
    // Frames handed over before are carried or reported here.
    virtual OfflineEdge GoOffline(uint64_t nowNs) = 0;

    // Brings the bus up to nowNs: every frame that ended by then goes to the
    // sink, and every cycle whose answers are all in.
    virtual void AdvanceTo(uint64_t nowNs) = 0;
    // When the bus next has something to do on its own (a frame's end, a
    // periodic cycle, a window to close); kNoEventNs when nothing. What
    // comes from outside wakes the bus through BusServices::wakeBus.
    static constexpr uint64_t kNoEventNs = ~0ull;
    virtual uint64_t NextEventNs() const = 0;
    // Of those, the next that reaches beyond the library by itself (a
    // periodic request sent to a real bus); the others matter only to those
    // who hear the bus, and each frame's stamp is its end on the bus
    // whenever it is brought up to date.
    virtual uint64_t NextSendNs() const = 0;

    // The interface's own frame (the transmit frame), handed over at nowNs;
    // false when it cannot go. Only while receiving.
    virtual bool SendOwn(const BusFrame& frame, uint64_t nowNs) = 0;
    // A tool's frame, handed over at nowNs; what cannot go is counted.
    virtual void SendToolFrame(const OutsideFrame& frame, uint64_t nowNs) = 0;

    // The periodic request, switched on with its definition and period from
    // nowNs (the first cycle at once), or off (nullptr). Kept across going
    // offline and online; closing forgets it.
    virtual void SwitchPeriodicRequest(const RequestDefinition* request, uint64_t periodNs,
                                       uint64_t nowNs) = 0;

    virtual BusFigures Figures() const = 0;
};

} // namespace zarnsim
