// One tool as the socketcand server sees it, without sockets: its
// conversation and replies, and its bounded queue of frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/bus/ToolsExchange.h"
#include "simulator/socketcand/server/ClientSession.h"

namespace zarnsim::socketcand {
namespace {

// All that a session writes until it has nothing more at nowNs.
std::vector<std::string> Writes(ClientSession& session, uint64_t nowNs) {
    std::vector<std::string> writes;
    std::string out;
    while (session.NextWrite(nowNs, out)) {
        writes.push_back(out);
    }
    return writes;
}

TEST(SocketcandClientSession, ConversationsAndTheirReplies) {
    struct Case {
        std::vector<std::string> received;
        std::vector<std::string> writes; // after "< hi >"
        bool closes;
        size_t framesToBus;
    };
    const Case cases[] = {
        {{"< open zarn0 >", "< rawmode >"}, {"< ok >", "< ok >"}, false, 0},
        {{"< open zarn0 >< rawmode >< echo >"}, {"< ok >", "< ok >", "< echo >"}, false, 0},
        {{"< open can0 >", "< echo >"}, {"< error could not open bus >"}, true, 0},
        {{"< rawmode >"}, {"< error bus not open >"}, false, 0},
        {{"< send 123 0 >"}, {"< error bus not open >"}, false, 0},
        {{"< open zarn0 >< open zarn0 >"}, {"< ok >", "< error bus already open >"}, false, 0},
        {{"< listen >", "<>"},
         {"< error unknown command >", "< error unknown command >"},
         false,
         0},
        {{"< open zarn0 >< send 123 2 aa 55 >< send 98FEF100 0 >"}, {"< ok >"}, false, 2},
        {{"< open zarn0 >< send 123 9 >"}, {"< ok >", "< error length above 8 >"}, false, 0},
        {{"< open zarn0 >< send 123 1 zz >"}, {"< ok >", "< error bad data byte >"}, false, 0},
        {{std::string("< open zarn0 >< echo >\0", 23)}, {"< ok >", "< echo >"}, true, 0},
        {{"< open zarn0 >", std::string(1100, 'x')}, {"< ok >"}, true, 0},
    };
    for (const Case& c : cases) {
        ToolsExchange exchange;
        exchange.SetBusRunning(true);
        ClientSession session(7, "zarn0");
        for (const std::string& bytes : c.received) {
            session.Received(bytes, 0, exchange);
        }
        std::vector<std::string> expected = {"< hi >"};
        expected.insert(expected.end(), c.writes.begin(), c.writes.end());
        EXPECT_EQ(Writes(session, 0), expected) << c.received[0];
        EXPECT_EQ(session.WantsClose(), c.closes) << c.received[0];
        std::vector<OutsideFrame> frames;
        exchange.TakeSubmitted(frames);
        EXPECT_EQ(frames.size(), c.framesToBus) << c.received[0];
        for (const OutsideFrame& frame : frames) {
            EXPECT_EQ(frame.client, 7u);
        }
    }
}

TEST(SocketcandClientSession, FramesFollowTheRawModeOkAfterAPauseAndOverflowIsCounted) {
    ToolsExchange exchange;
    ClientSession session(1, "zarn0");
    session.OfferFrame("< frame 001 0.000000  >", 900); // not yet in raw mode: not for it
    session.Received("< open zarn0 >< rawmode >", 1000, exchange);
    EXPECT_EQ(Writes(session, 1000), (std::vector<std::string>{"< hi >", "< ok >", "< ok >"}));
    session.OfferFrame("< frame 002 0.000000  >", 999); // ended before raw mode: not for it
    for (size_t i = 0; i < ClientSession::kFrameCapacity + 5; ++i) {
        session.OfferFrame("< frame 123 0.000000 AA >", 1000);
    }
    EXPECT_EQ(session.FramesDropped(), 5u);
    EXPECT_EQ(session.FramesQueued(), ClientSession::kFrameCapacity);
    EXPECT_TRUE(Writes(session, 1000 + ClientSession::kFirstFramePauseNs - 1).empty());
    const std::vector<std::string> batches =
        Writes(session, 1000 + ClientSession::kFirstFramePauseNs);
    size_t lines = 0;
    for (const std::string& batch : batches) {
        EXPECT_LE(batch.size(), ClientSession::kBatchBytes + 64);
        EXPECT_EQ(batch.substr(0, 9), " < frame ");
        for (size_t at = batch.find("< frame"); at != std::string::npos;
             at = batch.find("< frame", at + 1)) {
            ++lines;
        }
    }
    EXPECT_EQ(lines, ClientSession::kFrameCapacity);
    EXPECT_EQ(batches[0].find("< frame 00"), std::string::npos);
}

} // namespace
} // namespace zarnsim::socketcand
