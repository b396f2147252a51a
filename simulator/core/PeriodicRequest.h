// The periodic, functionally addressed fault-code request and the control
// units that answer it.
//
// Each cycle the interface sends the request frame (FE A9 81 00 00 00 12 on
// 0x101 for the demo's definition); every unit then answers on its own
// identifier with one frame per stored fault code (81 HH LL 00 2F) and a
// closing frame (81 00 00 00 FF). The request and all answers form one
// sequence, handed over complete to the buffered trace.
//
//   units 0x541 {0x0301, 0x0420}, 0x542 {0xC073}, 0x543 {} -> 1 + 3 + 2 + 1 = 7 frames
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "simulator/core/BusModel.h"
#include "simulator/core/ScriptedSource.h"

namespace zarnsim {

struct ControlUnit {
    uint32_t responseId = 0;
    std::vector<uint16_t> faultCodes;
};

constexpr size_t kMaxControlUnits = 3;

// The units answering when the configuration does not say otherwise.
std::vector<ControlUnit> DefaultControlUnits();

struct RequestDefinition {
    uint32_t requestId = 0;
    uint8_t target = 0;
    uint8_t responseService = 0;
    uint8_t service = 0;
    std::array<uint8_t, 4> data{};
};

class PeriodicRequest : public FrameSource {
  public:
    using SequenceDone = std::function<void(const std::vector<TimedFrame>&)>;

    PeriodicRequest();

    // Units answer 1, 2, 3 ms after the request; at most kMaxControlUnits.
    void SetUnits(const std::vector<ControlUnit>& units);
    void SetSequenceDone(SequenceDone done) { m_done = std::move(done); }

    // Registers the request and the units' answers with the bus.
    void AttachTo(BusModel& bus);

    void Define(const RequestDefinition& definition);
    // Switches on: first cycle at nowNs, then every periodNs. Off: no further
    // cycle; a cycle under way still completes.
    void SwitchOn(uint64_t nowNs, uint64_t periodNs);
    void SwitchOff();
    bool IsOn() const { return m_on; }
    // Going offline drops the cycle under way; going online restarts the cycles.
    void Suspend();
    void Resume(uint64_t nowNs);

    // Frames of a cycle as the bus carries them.
    void Collect(const TimedFrame& frame);

    // Frames per complete cycle.
    size_t SequenceLength() const;

    uint64_t NextReadyNs() const override { return m_on && m_active ? m_nextCycleNs : kNeverNs; }
    const BusFrame& NextFrame() const override { return m_requestFrame; }
    void FrameSent(uint64_t endNs) override;

  private:
    void FinishSequence();

    std::vector<ControlUnit> m_units;
    std::array<ScriptedSource, kMaxControlUnits> m_responders;
    BusFrame m_requestFrame;
    bool m_on = false;
    bool m_active = false;
    uint64_t m_periodNs = 0;
    uint64_t m_nextCycleNs = 0;
    std::vector<TimedFrame> m_sequence;
    SequenceDone m_done;
};

} // namespace zarnsim
