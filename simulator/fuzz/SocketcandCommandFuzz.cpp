// Input: the bytes a socketcand client sends. The command reader must cut the
// same commands however the bytes are split into segments; every command is
// free of brackets; a client session answers with whole messages, puts only
// valid frames on the bus and ends the connection on any byte that is not text.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/bus/ToolsExchange.h"
#include "simulator/socketcand/server/ClientSession.h"
#include "simulator/socketcand/protocol/CommandReader.h"

namespace {

using namespace zarnsim;
using namespace zarnsim::socketcand;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

CommandReader::Result ReadAll(std::string_view text, size_t step,
                              std::vector<std::string>& commands) {
    CommandReader reader;
    CommandReader::Result result = CommandReader::Result::Ok;
    for (size_t pos = 0; pos < text.size() && result == CommandReader::Result::Ok; pos += step) {
        result = reader.Feed(text.substr(pos, step), commands);
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the segment size, the rest is the stream.
    const size_t step = 1 + data[0] % 64;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::string> whole;
    std::vector<std::string> split;
    const CommandReader::Result wholeResult = ReadAll(text, text.size() + 1, whole);
    const CommandReader::Result splitResult = ReadAll(text, step, split);
    Check(wholeResult == splitResult);
    Check(whole == split);
    for (const std::string& command : whole) {
        Check(command.find('>') == std::string::npos);
        Check(command.size() <= CommandReader::kMaxPending);
    }

    ToolsExchange exchange;
    exchange.SetBusRunning(true);
    ClientSession session(1, "zarn0");
    for (size_t pos = 0; pos < text.size(); pos += step) {
        session.Received(text.substr(pos, step), 0, exchange);
    }
    if (wholeResult != CommandReader::Result::Ok) {
        Check(session.WantsClose());
    }
    std::vector<OutsideFrame> frames;
    exchange.TakeSubmitted(frames);
    for (const OutsideFrame& frame : frames) {
        Check(frame.client == 1);
        Check(frame.frame.length <= 8);
        Check(frame.frame.id <=
              (frame.frame.format == IdentifierFormat::Extended ? 0x1FFFFFFFu : 0x7FFu));
    }
    std::string out;
    while (session.NextWrite(0, out)) {
        Check(out.size() >= 4 && out.compare(0, 2, "< ") == 0 &&
              out.compare(out.size() - 2, 2, " >") == 0);
    }
    return 0;
}
