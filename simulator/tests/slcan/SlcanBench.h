// The slcan session's tests' bench: the port's thread in short (it writes
// what the session has, ticks when it asks to, hands it what comes) and, for
// the tests by family, a firmware that answers each command as its source
// does, after a delay, deaf while the board is still starting.
//
//   Bench bench(kUsbtin, 500000);          the firmware answers
//   bench.RunUntil(4000);                  -> writes "C\r", "V\r", "v\r", "S6\r"
//   Bench port;                            nothing answers unless told
//   port.Read(2, "V1013\r");               the adapter's bytes at 2 ms
//
// Every command written is checked to be whole: one CR at its end, text
// before it, never a bare CR, an LF, Z, nor N with digits.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "simulator/slcan/SlcanSession.h"

namespace zarnsim::slcan::test {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kOpenEndMs = 4000;

// A firmware family's answers, as its source gives them. Texts are answered
// with a CR after them; "\a" is a BEL; "" is no answer at all.
struct Firmware {
    std::string version;                // to V
    std::string details;                // to v
    std::string serial;                 // to N
    bool answers = true;                // CR / BEL to commands
    std::string rates = "012345678";    // the S digits it takes
    std::string closeWhenClosed = "\a"; // to C on a closed channel
    std::string sent = "z";             // to a frame while open
    std::vector<std::string> status;    // to F in turn, the last one again after them
    std::vector<std::string> nodeState; // to f in turn, the last one again after them
    bool openAtStart = false;           // its channel open from power-up (an Arduino sketch)
    uint64_t deafUntilMs = 0;           // what comes before is lost (a board resetting)
    std::string atWake;                 // written unasked when it wakes
    uint64_t delayMs = 1;               // from a command to its answer
};

// The answer of `firmware` (its channel `open`) to one command.
inline std::string AnswerOf(const Firmware& firmware, bool& open, size_t& statusAt, size_t& nodeAt,
                            const std::string& command) {
    const auto text = [](const std::string& answer) {
        return answer.empty() || answer == "\a" ? answer : answer + "\r";
    };
    const auto ok = [&](bool done) {
        return firmware.answers ? std::string(done ? "\r" : "\a") : std::string();
    };
    const char letter = command.empty() ? '\0' : command[0];
    switch (letter) {
    case 'V':
        return text(firmware.version);
    case 'v':
        return text(firmware.details);
    case 'N':
        return text(firmware.serial);
    case 'C':
        if (!open) {
            return firmware.closeWhenClosed;
        }
        open = false;
        return ok(true);
    case 'S':
        return ok(!open && command.size() == 2 &&
                  firmware.rates.find(command[1]) != std::string::npos);
    case 'M':
        return ok(!open);
    case 'O':
    case 'L': {
        const bool wasOpen = open;
        open = true;
        return ok(!wasOpen);
    }
    case 'F':
        if (!firmware.answers || firmware.status.empty()) {
            return ok(false);
        }
        return text(firmware.status[std::min(statusAt++, firmware.status.size() - 1)]);
    case 'f':
        if (firmware.nodeState.empty()) {
            return ok(false);
        }
        return text(firmware.nodeState[std::min(nodeAt++, firmware.nodeState.size() - 1)]);
    case 't':
    case 'T':
    case 'r':
    case 'R':
        return open ? text(firmware.sent) : ok(false);
    default:
        return ok(false);
    }
}

class Bench {
  public:
    explicit Bench(uint32_t bitRate = 500000, ChannelMode mode = ChannelMode::Normal,
                   uint64_t openEndMs = kOpenEndMs)
        : session(bitRate, openEndMs * kMs, mode) {}
    Bench(const Firmware& firmware, uint32_t bitRate, ChannelMode mode = ChannelMode::Normal)
        : session(bitRate, kOpenEndMs * kMs, mode), m_firmware(firmware),
          m_open(firmware.openAtStart), m_answering(true) {
        if (!firmware.atWake.empty()) {
            m_due.emplace(firmware.deafUntilMs * kMs, firmware.atWake);
        }
    }

    // What the session writes now, answered where a firmware answers.
    void Drain() {
        std::string out;
        while (session.NextWrite(out, nowNs)) {
            ExpectWholeCommand(out);
            writes.push_back(out);
            if (m_answering && nowNs >= m_firmware.deafUntilMs * kMs) {
                const std::string answer = AnswerOf(m_firmware, m_open, m_statusAt, m_nodeAt,
                                                    out.substr(0, out.size() - 1));
                if (!answer.empty()) {
                    m_due.emplace(nowNs + m_firmware.delayMs * kMs, answer);
                }
            }
        }
    }
    // Time on to `ms`: the session's deadlines and the firmware's answers in
    // their order, the answers due at one time in one read.
    void RunUntil(uint64_t ms) {
        Drain();
        for (int guard = 0; guard < 100000; ++guard) {
            uint64_t next = session.NextCheckNs();
            if (!m_due.empty()) {
                next = std::min(next, m_due.begin()->first);
            }
            if (next > ms * kMs) {
                break;
            }
            nowNs = std::max(nowNs, next);
            std::string bytes;
            while (!m_due.empty() && m_due.begin()->first <= nowNs) {
                bytes += m_due.begin()->second;
                m_due.erase(m_due.begin());
            }
            if (!bytes.empty()) {
                session.Received(bytes, nowNs);
            }
            session.Tick(nowNs);
            Drain();
        }
        nowNs = std::max(nowNs, ms * kMs);
        Drain();
    }
    // The adapter's bytes at `ms`, as one read.
    void Read(uint64_t ms, const std::string& bytes) {
        RunUntil(ms);
        session.Received(bytes, nowNs);
        session.Tick(nowNs);
        Drain();
    }
    std::vector<std::string> TakeWrites() {
        std::vector<std::string> taken;
        taken.swap(writes);
        return taken;
    }
    std::vector<AdapterEvent::Kind> TakeEventKinds() {
        std::vector<AdapterEvent> events;
        session.TakeEvents(events);
        std::vector<AdapterEvent::Kind> kinds;
        for (const AdapterEvent& event : events) {
            kinds.push_back(event.kind);
        }
        return kinds;
    }
    std::vector<std::string> TakeSaid() {
        std::vector<std::string> said;
        session.TakeSaid(said);
        return said;
    }
    std::vector<CanFrame> TakeFrames() {
        std::vector<AdapterFrame> frames;
        session.TakeAdapterFrames(frames);
        std::vector<CanFrame> taken;
        for (const AdapterFrame& frame : frames) {
            taken.push_back(frame.frame);
        }
        return taken;
    }

    SlcanSession session;
    uint64_t nowNs = 0;
    std::vector<std::string> writes;

  private:
    // Text ended by one CR; never a bare CR, an LF, Z, nor N with digits.
    static void ExpectWholeCommand(const std::string& command) {
        ASSERT_GE(command.size(), 2u) << command;
        EXPECT_EQ(command.find('\r'), command.size() - 1) << command;
        EXPECT_NE(command.front(), 'Z') << command;
        EXPECT_FALSE(command.front() == 'N' && command.size() > 2) << command;
        for (size_t i = 0; i + 1 < command.size(); ++i) {
            EXPECT_TRUE(command[i] > 0x20 && command[i] < 0x7F) << command;
        }
    }

    Firmware m_firmware;
    bool m_open = false;
    bool m_answering = false;
    size_t m_statusAt = 0;
    size_t m_nodeAt = 0;
    std::multimap<uint64_t, std::string> m_due; // answers by the time they come
};

} // namespace zarnsim::slcan::test
