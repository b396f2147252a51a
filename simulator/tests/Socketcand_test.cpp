// The socketcand server's protocol without sockets: the command reader, the
// send command, the frame lines, a client's conversation and queue, and the
// hub handing the bus's frames to every client but their sender.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/core/BusExchange.h"
#include "simulator/socketcand/ClientSession.h"
#include "simulator/socketcand/CommandReader.h"
#include "simulator/socketcand/FrameLine.h"
#include "simulator/socketcand/SendCommand.h"
#include "simulator/socketcand/SocketcandHub.h"

namespace zarnsim::socketcand {
namespace {

using Result = CommandReader::Result;

// Each case feeds its segments in order to a fresh reader and stops at the first result other than
// Ok. Commands cut before a failure still count, so the "\x01" case keeps "echo" from its first
// segment. The cases show that text outside the angle brackets and a stray ">" are skipped, that
// "<>" yields an empty command, and that an unclosed "< echo" yields nothing yet.
TEST(SocketcandCommandReader, CutsCommandsHoweverTheBytesCome) {
    struct Case {
        std::vector<std::string> segments;
        std::vector<std::string> commands;
        Result result;
    };
    // 1100 characters between the brackets go past the limit. The last two cases place that limit
    // between 1024 unread bytes (still Ok, then ">" arrives) and 1025 (TooLong).
    const std::string longCommand = "< " + std::string(1100, 'a') + " >";
    const Case cases[] = {
        {{"< hi >"}, {"hi"}, Result::Ok},
        {{"< open zarn0 >< rawmode >"}, {"open zarn0", "rawmode"}, Result::Ok},
        {{"< send 123 ", "2 AA", " 55 >"}, {"send 123 2 AA 55"}, Result::Ok},
        {{"junk < echo >\r\n"}, {"echo"}, Result::Ok},
        {{"stray > < echo >"}, {"echo"}, Result::Ok},
        {{"<>"}, {""}, Result::Ok},
        {{"< echo"}, {}, Result::Ok},
        {{"< echo >", "\x01"}, {"echo"}, Result::NotText},
        {{"< echo \xff >"}, {}, Result::NotText},
        {{longCommand}, {}, Result::TooLong},
        {{std::string(1024, ' '), ">"}, {}, Result::Ok},
        {{std::string(1025, ' ')}, {}, Result::TooLong},
    };
    for (const Case& c : cases) {
        CommandReader reader;
        std::vector<std::string> commands;
        Result result = Result::Ok;
        for (const std::string& segment : c.segments) {
            result = reader.Feed(segment, commands);
            if (result != Result::Ok) {
                break;
            }
        }
        // The first 40 characters of the first segment name a failing case without printing the
        // 1100-character inputs.
        EXPECT_EQ(result, c.result) << c.segments[0].substr(0, 40);
        EXPECT_EQ(commands, c.commands) << c.segments[0].substr(0, 40);
    }
}

// In these cases the identifier is hex: three digits come out standard, and seven or eight digits
// come out extended, even "00000123". A set top bit is dropped, so 0x98FEF100 becomes 0x18FEF100.
// 0x3FFFFFFF has bit 29 set, above an extended identifier's 29 bits, and nine digits are refused.
// The length is at most 8, and each data byte is one or two hex digits, so "100" and "-1" are bad.
TEST(SocketcandSendCommand, ArgumentsToFrames) {
    struct Case {
        std::string text; // the words after "send"
        bool ok;
        uint32_t id;
        IdentifierFormat format;
        std::vector<uint8_t> data;
        std::string error;
    };
    constexpr IdentifierFormat Std = IdentifierFormat::Standard;
    constexpr IdentifierFormat Ext = IdentifierFormat::Extended;
    const Case cases[] = {
        {"123 2 AA 55", true, 0x123, Std, {0xAA, 0x55}, ""},
        {"7ff 3 a 0f f", true, 0x7FF, Std, {0x0A, 0x0F, 0x0F}, ""},
        {"10A 0", true, 0x10A, Std, {}, ""},
        {"18FEF100 1 0", true, 0x18FEF100, Ext, {0x00}, ""},
        {"98fef100 1 1", true, 0x18FEF100, Ext, {0x01}, ""}, // SavvyCAN's flag bit
        {"CF00400 1 2", true, 0xCF00400, Ext, {0x02}, ""},   // python-can 4.1, unpadded
        {"00000123 0", true, 0x123, Ext, {}, ""},
        {"123 8 1 2 3 4 5 6 7 8", true, 0x123, Std, {1, 2, 3, 4, 5, 6, 7, 8}, ""},
        {"", false, 0, Std, {}, "send needs an identifier and a length"},
        {"123", false, 0, Std, {}, "send needs an identifier and a length"},
        {"12G 1 0", false, 0, Std, {}, "bad identifier"},
        {"123456789 0", false, 0, Std, {}, "bad identifier"},
        {"3FFFFFFF 0", false, 0, Std, {}, "bad identifier"},
        {"123 x", false, 0, Std, {}, "bad length"},
        {"123 9 1 2 3 4 5 6 7 8 9", false, 0, Std, {}, "length above 8"},
        {"123 2 AA", false, 0, Std, {}, "byte count differs from length"},
        {"123 1 AA BB", false, 0, Std, {}, "byte count differs from length"},
        {"123 1 100", false, 0, Std, {}, "bad data byte"},
        {"123 1 -1", false, 0, Std, {}, "bad data byte"},
    };
    for (const Case& c : cases) {
        // SplitWords breaks the text into words. The empty text gives no words and fails with the
        // same message as a lone identifier.
        const SendParse parse = ParseSendArguments(SplitWords(c.text));
        // ASSERT ends the test on a wrong ok, so the frame fields are never read from a parse
        // whose outcome was not the one expected.
        ASSERT_EQ(parse.ok, c.ok) << c.text << ": " << parse.error;
        EXPECT_EQ(parse.error, c.error) << c.text;
        if (c.ok) {
            EXPECT_EQ(parse.frame.id, c.id) << c.text;
            EXPECT_EQ(parse.frame.format, c.format) << c.text;
            // Only the first length bytes are compared, because data has room past length and that
            // tail is not part of the frame.
            EXPECT_EQ(std::vector<uint8_t>(parse.frame.data.begin(),
                                           parse.frame.data.begin() + parse.frame.length),
                      c.data)
                << c.text;
        }
    }
}

// Builds a CanFrame from a byte list, with length set to the list's size; the callers here pass at
// most eight bytes.
CanFrame Frame(uint32_t id, IdentifierFormat format, std::vector<uint8_t> data) {
    CanFrame frame;
    frame.id = id;
    frame.format = format;
    frame.length = static_cast<uint8_t>(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        frame.data[i] = data[i];
    }
    return frame;
}

// The identifier is written as three hex digits when standard and eight when extended. The time is
// seconds plus six digits of microseconds, with the nanoseconds below a microsecond dropped:
// 12'345'678'900 ns gives 12.345678, and 999 ns gives 0.000000. Data is uppercase hex pairs with
// no spaces, so an empty frame leaves two spaces before ">".
TEST(SocketcandFrameLine, IdentifierTimeAndData) {
    struct Case {
        CanFrame frame;
        uint64_t unixEndNs;
        std::string line;
    };
    const Case cases[] = {
        {Frame(0x123, IdentifierFormat::Standard, {0xAA, 0x55}), 1'417'687'245'814'579'900,
         "< frame 123 1417687245.814579 AA55 >"},
        {Frame(0x123, IdentifierFormat::Standard, {0xAA, 0x55}), 12'345'678'900,
         "< frame 123 12.345678 AA55 >"},
        {Frame(0x00A, IdentifierFormat::Standard, {0x01}), 999, "< frame 00A 0.000000 01 >"},
        {Frame(0x18FEF100, IdentifierFormat::Extended, {}), 0, "< frame 18FEF100 0.000000  >"},
        {Frame(0x0CF00400, IdentifierFormat::Extended, {0, 0xFF, 0x10, 1, 2, 3, 4, 0xEF}),
         430'000'000'000'001'000, "< frame 0CF00400 430000000.000001 00FF1001020304EF >"},
    };
    for (const Case& c : cases) {
        std::string line;
        // AppendFrameLine appends, so each case starts from an empty line.
        AppendFrameLine(c.frame, c.unixEndNs, line);
        EXPECT_EQ(line, c.line);
    }
}

// All that a session writes until it has nothing more at nowNs.
std::vector<std::string> Writes(ClientSession& session, uint64_t nowNs) {
    std::vector<std::string> writes;
    std::string out;
    // NextWrite returns false once nothing more is due at nowNs, so frames still held back by a
    // pause end the loop too.
    while (session.NextWrite(nowNs, out)) {
        writes.push_back(out);
    }
    return writes;
}

// Each case uses a fresh session (client 7, bus "zarn0") fed at time 0, whose writes always start
// with "< hi >". Opening any other name replies with an error and closes the session, and the
// later echo gets no answer. rawmode and send before open reply "bus not open", a second open is
// an error, and unknown or empty commands get "unknown command". A good send writes no reply,
// while a bad send replies with the parser's text. A NUL byte, or 1100 bytes outside any command,
// closes the session after the replies already due.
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
        BusExchange exchange;
        exchange.SetBusRunning(true);
        ClientSession session(7, "zarn0");
        for (const std::string& bytes : c.received) {
            session.Received(bytes, 0, exchange);
        }
        std::vector<std::string> expected = {"< hi >"};
        expected.insert(expected.end(), c.writes.begin(), c.writes.end());
        // All writes are taken at time 0; replies are not held back by the first-frame pause that
        // delays frame lines.
        EXPECT_EQ(Writes(session, 0), expected) << c.received[0];
        EXPECT_EQ(session.WantsClose(), c.closes) << c.received[0];
        std::vector<OutsideFrame> frames;
        // TakeSubmitted drains the frames sessions handed to the exchange. Each must carry client
        // 7, the sender the hub later leaves out when delivering.
        exchange.TakeSubmitted(frames);
        EXPECT_EQ(frames.size(), c.framesToBus) << c.received[0];
        for (const OutsideFrame& frame : frames) {
            EXPECT_EQ(frame.client, 7u);
        }
    }
}

// A frame offered before raw mode is discarded, not queued. After the two ok replies, frames queue
// up to kFrameCapacity and each further offer is counted as dropped, so capacity + 5 offers leave
// 5 dropped. Nothing is written until kFirstFramePauseNs after the rawmode received at 1000 ns;
// one nanosecond earlier the writes are empty.
TEST(SocketcandClientSession, FramesFollowTheRawModeOkAfterAPauseAndOverflowIsCounted) {
    BusExchange exchange;
    ClientSession session(1, "zarn0");
    session.OfferFrame("< frame 001 0.000000  >"); // not yet in raw mode: not for it
    session.Received("< open zarn0 >< rawmode >", 1000, exchange);
    EXPECT_EQ(Writes(session, 1000), (std::vector<std::string>{"< hi >", "< ok >", "< ok >"}));
    for (size_t i = 0; i < ClientSession::kFrameCapacity + 5; ++i) {
        session.OfferFrame("< frame 123 0.000000 AA >");
    }
    EXPECT_EQ(session.FramesDropped(), 5u);
    EXPECT_EQ(session.FramesQueued(), ClientSession::kFrameCapacity);
    EXPECT_TRUE(Writes(session, 1000 + ClientSession::kFirstFramePauseNs - 1).empty());
    const std::vector<std::string> batches =
        Writes(session, 1000 + ClientSession::kFirstFramePauseNs);
    size_t lines = 0;
    for (const std::string& batch : batches) {
        // The check lets a batch run up to 64 bytes beyond kBatchBytes, room for a line or two of
        // these 26-byte entries.
        EXPECT_LE(batch.size(), ClientSession::kBatchBytes + 64);
        // Every frame line is preceded by a space, so each batch begins with one and the lines run
        // on back to back.
        EXPECT_EQ(batch.substr(0, 9), " < frame ");
        // Counting each "< frame" across all batches shows every queued line was written once,
        // none lost between batches.
        for (size_t at = batch.find("< frame"); at != std::string::npos;
             at = batch.find("< frame", at + 1)) {
            ++lines;
        }
    }
    EXPECT_EQ(lines, ClientSession::kFrameCapacity);
}

// The hub refuses connections past kMaxClients. The exchange listens only while some client is in
// raw mode: after the last raw client leaves it stops, though ids[2] is still connected with its
// bus open. Each frame goes to every raw client but the one whose number the frame carries.
TEST(SocketcandHub, FramesGoToEveryRawClientButTheirSender) {
    BusExchange exchange;
    std::vector<std::string> log;
    SocketcandHub hub("zarn0", exchange, [&](const std::string& text) { log.push_back(text); });
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < SocketcandHub::kMaxClients; ++i) {
        ids.push_back(hub.Connect());
    }
    // With kMaxClients connected, a further Connect returns 0, the refusal.
    EXPECT_EQ(hub.Connect(), 0u) << "one too many";
    EXPECT_FALSE(exchange.Listening());
    hub.Received(ids[0], "< open zarn0 >< rawmode >", 0);
    hub.Received(ids[1], "< open zarn0 >< rawmode >", 0);
    hub.Received(ids[2], "< open zarn0 >", 0); // not in raw mode: no frames
    EXPECT_TRUE(exchange.Listening());

    // node is published with client 0, as a frame of the bus, and reaches every raw client.
    // fromFirst carries ids[0], so only ids[1] gets it.
    TimedFrame node{};
    node.frame.id = 0x10A;
    TimedFrame fromFirst{};
    fromFirst.frame.id = 0x7AB;
    // Each line carries the frame's Unix time, not the bus's own count.
    node.endNs = 5'000'000;
    fromFirst.endNs = 6'000'000;
    // The third argument is Unix time in nanoseconds: 1'700'000'000'005'000'000 appears as
    // 1700000000.005000.
    exchange.Publish(node, 0, 1'700'000'000'005'000'000);
    exchange.Publish(fromFirst, ids[0], 1'700'000'000'006'000'000);
    // Frames published to the exchange reach the sessions' queues only through DeliverPublished.
    hub.DeliverPublished();

    // rawmode came at time 0, so at kFirstFramePauseNs the pause has passed and queued frames come
    // out.
    const uint64_t later = ClientSession::kFirstFramePauseNs;
    auto framesOf = [&](uint32_t id) {
        std::string all;
        std::string out;
        while (hub.NextWrite(id, later, out)) {
            // Only writes holding "frame" are kept, skipping the "< hi >" and "< ok >" replies;
            // these frames have no data, hence two spaces before ">".
            if (out.find("frame") != std::string::npos) {
                all += out;
            }
        }
        return all;
    };
    EXPECT_EQ(framesOf(ids[0]), " < frame 10A 1700000000.005000  >");
    EXPECT_EQ(framesOf(ids[1]),
              " < frame 10A 1700000000.005000  > < frame 7AB 1700000000.006000  >");
    EXPECT_EQ(framesOf(ids[2]), "");

    hub.Disconnected(ids[0]);
    hub.Disconnected(ids[1]);
    EXPECT_FALSE(exchange.Listening());
    // Each raw client that leaves logs one line. For ids[0], "1 frames queued" counts the one
    // frame ever queued for it, even though it was already written.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "socketcand client 1 left: 1 frames queued, 0 lost as it did not read in "
                      "time");
    // Disconnecting frees slots, so a new Connect gets a nonzero number again.
    EXPECT_NE(hub.Connect(), 0u) << "room again";
}

} // namespace
} // namespace zarnsim::socketcand
