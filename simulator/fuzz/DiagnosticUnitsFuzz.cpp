// Input: a first byte choosing the units' settings (bit 0: no padding; bits
// 1-2: their block size 0, 1, 2 or 8; bits 3-4: their STmin 0, 1, 5 or
// 127 ms; bit 5: unit 2 answers "response pending" for 3 s; bit 6: the
// periodic request every 100 ms; bit 7: the interface at a wrong rate), then
// frames a tester sends, each a control byte (bits 0-1: to 7E0, 7E1, 7E2 or
// the functional 7DF; bits 2-4: 1 to 8 data bytes; bits 5-7: the pause
// before it, 0 to 5.1 s) and its data.
//
// On the simulated bus with the three default units: every frame a unit
// sends is a valid ISO-TP frame on its own answer identifier, padded when
// padding is on; the bus's frames end in order; after bringing the bus up
// to a time, nothing it has to do lies at or before that time (the bus
// thread would spin); a code gone from the periodic request's answers never
// comes back; and once the tester is quiet and the timers have run out, the
// units have nothing left to do.
#include <cstdlib>
#include <set>
#include <vector>

#include "simulator/diagnostics/IsoTpFrames.h"
#include "simulator/simulated/SimulatedBus.h"

namespace {

using namespace zarnsim;

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kPausesNs[] = {0,        300'000,   1 * kMs,    5 * kMs,
                                  20 * kMs, 150 * kMs, 1100 * kMs, 5100 * kMs};
constexpr uint32_t kTargets[] = {0x7E0, 0x7E1, 0x7E2, 0x7DF};

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool IsUnitAnswerId(uint32_t id) {
    return id >= 0x7E8 && id <= 0x7EA;
}

class CheckingSink : public BusSink {
  public:
    explicit CheckingSink(bool padded) : m_padded(padded) {}

    void FrameCarried(const TimedFrame& timed) override {
        Check(timed.endNs >= m_lastEndNs);
        m_lastEndNs = timed.endNs;
        const BusFrame& frame = timed.frame;
        if (frame.outsideClient != 0 || frame.role != TraceRole::None) {
            return; // the tester's, or the periodic request's
        }
        // Nothing else is on this bus: it is a unit's.
        Check(IsUnitAnswerId(frame.id) && frame.format == IdentifierFormat::Standard);
        Check(frame.length >= 1 && frame.length <= 8 && (!m_padded || frame.length == 8));
        Check(diag::ReadIsoTpFrame(frame).has_value());
    }

    void SequenceDone(const std::vector<TimedFrame>& frames) override {
        Check(!frames.empty() && frames[0].frame.id == 0x101);
        std::set<uint16_t> codes;
        size_t closings = 0;
        for (size_t i = 1; i < frames.size(); ++i) {
            const BusFrame& answer = frames[i].frame;
            Check(answer.role == TraceRole::Sequence);
            if (answer.data[4] == diag::kStoredDtcStatus) {
                codes.insert(static_cast<uint16_t>((answer.data[1] << 8) | answer.data[2]));
            } else {
                ++closings;
            }
        }
        // A code cleared never comes back; a complete cycle (every unit
        // closed it) tells which are cleared.
        for (uint16_t code : codes) {
            Check(m_cleared.count(code) == 0);
        }
        if (closings == kMaxControlUnits) {
            for (uint16_t code : m_everSeen) {
                if (codes.count(code) == 0) {
                    m_cleared.insert(code);
                }
            }
        }
        m_everSeen.insert(codes.begin(), codes.end());
    }

  private:
    bool m_padded;
    uint64_t m_lastEndNs = 0;
    std::set<uint16_t> m_everSeen;
    std::set<uint16_t> m_cleared;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t settings = data[0];
    SimConfig config;
    config.virtualNodes = false;
    if (settings & 0x01) {
        config.isoTpPadding.reset();
    }
    static const uint8_t kBlockSizes[] = {0, 1, 2, 8};
    static const uint8_t kStMins[] = {0, 1, 5, 127};
    config.isoTpBlockSize = kBlockSizes[(settings >> 1) & 3];
    config.isoTpStMinMs = kStMins[(settings >> 3) & 3];
    config.units[1].responsePendingMs = (settings & 0x20) ? 3000 : 0;
    const bool periodic = (settings & 0x40) != 0;
    const bool receiving = (settings & 0x80) == 0;

    CheckingSink sink(config.isoTpPadding.has_value());
    SimulatedBus bus(config);
    bus.Open(sink);
    uint64_t nowNs = 1000 * kMs;
    bus.GoOnline(nowNs, {500000, receiving});
    if (periodic) {
        RequestDefinition request;
        request.requestId = 0x101;
        request.service = 0x81;
        bus.SwitchPeriodicRequest(&request, 100 * kMs, nowNs);
    }
    const auto advance = [&](uint64_t toNs) {
        bus.AdvanceTo(toNs);
        const uint64_t next = bus.NextEventNs();
        Check(next == LibraryBus::kNoEventNs || next > toNs);
    };

    size_t at = 1;
    while (at < size) {
        const uint8_t control = data[at++];
        OutsideFrame frame;
        frame.client = 1;
        frame.frame.id = kTargets[control & 3];
        frame.frame.length = static_cast<uint8_t>(((control >> 2) & 7) + 1);
        for (uint8_t i = 0; i < frame.frame.length && at < size; ++i) {
            frame.frame.data[i] = data[at++];
        }
        nowNs += kPausesNs[control >> 5];
        advance(nowNs);
        frame.readyNs = nowNs;
        bus.SendToolFrame(frame, nowNs);
        advance(nowNs);
    }
    // Quiet from now: the answers go out, the units' timers run out, after
    // the longest of them (S3 after a 3 s pending answer, N_Bs and the end of
    // a long answer's separations) nothing is left to do.
    advance(nowNs + 10 * kMs);
    bus.SwitchPeriodicRequest(nullptr, 0, nowNs + 10 * kMs);
    advance(nowNs + 60'000 * kMs);
    Check(bus.NextEventNs() == LibraryBus::kNoEventNs);
    bus.GoOffline(nowNs + 60'000 * kMs);
    return 0;
}
