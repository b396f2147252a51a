// The periodic request's cycle gathered with its answers: a joined bus's
// rule (units' identifiers within a window) and the simulated bus's (the
// units' frames, complete once all have answered).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/bus/RequestSequence.h"
#include "simulator/simulated/SimulatedBus.h"

namespace zarnsim {
namespace {

constexpr uint64_t kMs = 1'000'000;

TimedFrame At(uint32_t id, uint64_t ms, FrameDirection direction = FrameDirection::Received) {
    TimedFrame frame;
    frame.frame.id = id;
    frame.frame.direction = direction;
    frame.endNs = ms * kMs;
    return frame;
}

// A frame of the simulated units: an answer by its role.
TimedFrame UnitAnswer(uint32_t id, uint64_t ms) {
    TimedFrame frame = At(id, ms);
    frame.frame.role = TraceRole::Sequence;
    return frame;
}

struct Step {
    char what; // 'R' request, 'F' frame on the bus, 'A' a simulated unit's answer, 'T' tick
    uint32_t id;
    uint64_t ms;
    bool taken;
};

struct SequenceCase {
    const char* name;
    AnswerRule rule;
    std::vector<Step> steps;
    std::vector<std::vector<uint32_t>> sequences; // ids of each sequence handed over
};

TEST(RequestSequence, AnswersBelongToTheLatestRequestByEachBusesRule) {
    const AnswerRule joined = UnitAnswers({{0x541, {}}, {0x542, {}}, {0x543, {}}});
    // Two units, one fault code each: the request and four answers.
    const AnswerRule simulated = SimulatedAnswers(5);
    const SequenceCase cases[] = {
        {"joined: answers then the next request",
         joined,
         {{'R', 0x101, 1000, false},
          {'F', 0x541, 1002, true},
          {'F', 0x10A, 1003, false},
          {'F', 0x542, 1499, true},
          {'R', 0x101, 1600, false},
          {'F', 0x543, 1601, true}},
         {{0x101, 0x541, 0x542}}},
        {"joined: an answer past 500 ms closes the window",
         joined,
         {{'R', 0x101, 1000, false}, {'F', 0x541, 1001, true}, {'F', 0x542, 1500, false}},
         {{0x101, 0x541}}},
        {"joined: the clock closes a window without a later frame",
         joined,
         {{'R', 0x101, 1000, false},
          {'F', 0x541, 1010, true},
          {'T', 0, 1999, false},
          {'F', 0x542, 1400, true}, // a late burst within the window
          {'T', 0, 2000, false}},
         {{0x101, 0x541, 0x542}}},
        {"joined: no request, no sequence",
         joined,
         {{'F', 0x541, 1000, false}, {'T', 0, 5000, false}},
         {}},
        {"joined: a frame stamped before the request is no answer",
         joined,
         {{'R', 0x101, 1000, false}, {'F', 0x541, 999, false}, {'T', 0, 3000, false}},
         {{0x101}}},
        {"simulated: complete once every unit answered",
         simulated,
         {{'R', 0x101, 1000, false},
          {'A', 0x541, 1001, true},
          {'F', 0x10A, 1001, false},
          {'A', 0x541, 1002, true},
          {'A', 0x542, 1002, true},
          {'A', 0x542, 1003, true},
          {'A', 0x541, 1004, false}}, // after the sequence was handed over
         {{0x101, 0x541, 0x541, 0x542, 0x542}}},
        {"simulated: a new request hands over the cycle as it stands",
         simulated,
         {{'R', 0x101, 1000, false},
          {'A', 0x541, 1001, true},
          {'R', 0x101, 3000, false},
          {'T', 0, 9000, false}},
         {{0x101, 0x541}}},
    };
    for (const SequenceCase& c : cases) {
        std::vector<std::vector<uint32_t>> done;
        RequestSequence sequence(c.rule, [&](const std::vector<TimedFrame>& frames) {
            done.emplace_back();
            for (const TimedFrame& frame : frames) {
                done.back().push_back(frame.frame.id);
            }
        });
        for (const Step& step : c.steps) {
            switch (step.what) {
            case 'R':
                sequence.Request(At(step.id, step.ms, FrameDirection::Transmitted));
                break;
            case 'T':
                sequence.Tick(step.ms * kMs);
                break;
            default:
                const TimedFrame frame =
                    step.what == 'A' ? UnitAnswer(step.id, step.ms) : At(step.id, step.ms);
                EXPECT_EQ(sequence.Offer(frame), step.taken) << c.name << " at " << step.ms;
            }
        }
        EXPECT_EQ(done, c.sequences) << c.name;
    }
}

TEST(RequestSequence, ExtendedFramesAreNoAnswersOnAJoinedBus) {
    RequestSequence sequence(UnitAnswers({{0x541, {}}}), nullptr);
    sequence.Request(At(0x101, 1000, FrameDirection::Transmitted));
    TimedFrame extended = At(0x541, 1001);
    extended.frame.format = IdentifierFormat::Extended;
    EXPECT_FALSE(sequence.Offer(extended));
    EXPECT_TRUE(sequence.Offer(At(0x541, 1002)));
}

} // namespace
} // namespace zarnsim
