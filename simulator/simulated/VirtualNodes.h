// The virtual vehicle: a handful of nodes sending periodic frames whose data
// change from cycle to cycle (counters, ramps, flags).
//
//   kVirtualMessages[0] = {0x10A, standard, 8 bytes, every 10 ms, counter}
//   PatternData(DataPattern::Counter, 8, seed, 258) -> 02 01 00 00 ...: the
//   cycle number little-endian in bytes 0-3
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "simulator/simulated/FrameSource.h"

namespace zarnsim {

enum class DataPattern : uint8_t {
    Counter, // bytes 0-3: cycle number, little-endian; further bytes fixed per seed
    Ramp,    // byte i rises by 3 * (i + 1) per cycle
    Flags,   // seeded random bits that change every tenth cycle
};

struct VirtualMessage {
    uint32_t id;
    IdentifierFormat format;
    uint8_t length;
    uint32_t periodUs;
    DataPattern pattern;
};

extern const VirtualMessage kVirtualMessages[];
extern const size_t kVirtualMessageCount;

// Data bytes of cycle `cycle` of a message with the given pattern and length.
std::array<uint8_t, 8> PatternData(DataPattern pattern, uint8_t length, uint32_t seed,
                                   uint32_t cycle);

// Mixes a seed and a number into well-spread bits (the same on every run).
uint32_t MixBits(uint32_t seed, uint32_t value);

// One virtual node sending one message periodically. When the bus keeps the
// frame waiting for longer than a whole period, the missed cycles are skipped,
// as a node with one transmit buffer overwrites its pending frame.
class PeriodicNode : public FrameSource {
  public:
    PeriodicNode(const VirtualMessage& message, uint32_t seed);

    // First frame ready at startNs plus a seeded phase within one period.
    void Start(uint64_t startNs);

    uint64_t NextReadyNs() const override { return m_nextReadyNs; }
    const BusFrame& NextFrame() const override { return m_frame; }
    void FrameSent(uint64_t endNs) override;

    uint32_t Cycle() const { return m_cycle; }
    uint64_t SkippedCycles() const { return m_skipped; }

  private:
    void PrepareFrame();

    VirtualMessage m_message;
    uint32_t m_seed;
    uint64_t m_periodNs;
    uint64_t m_nextReadyNs = kNeverNs;
    uint32_t m_cycle = 0;
    uint64_t m_skipped = 0;
    BusFrame m_frame;
};

} // namespace zarnsim
