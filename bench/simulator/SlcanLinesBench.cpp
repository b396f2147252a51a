// How fast the library reads what an slcan adapter sends: the line reader
// alone, and the whole adapter session (lines parsed into frames, stamped),
// over a stream of 8-byte standard frames as a full bus gives them, fed in
// reads of 4 KB as the port's thread reads them.
//
// Counters: bytes_per_second, and frames_per_s (frames read per second; a
// full 500 kbit/s bus is 3,704 frames/s, about 80 KB/s of slcan text).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "simulator/slcan/SlcanSession.h"
#include "simulator/slcan/SlcanLines.h"

namespace zarnsim::slcan {
namespace {

// 10,000 frame lines "t10A8....\r" with changing data.
std::string FrameStream() {
    std::string stream;
    static const char* hex = "0123456789ABCDEF";
    for (int i = 0; i < 10000; ++i) {
        stream += "t10A8";
        for (int b = 0; b < 8; ++b) {
            const int value = (i + b) & 0xFF;
            stream += hex[value >> 4];
            stream += hex[value & 15];
        }
        stream += '\r';
    }
    return stream;
}

constexpr size_t kReadBytes = 4096;

void BM_LineReader(benchmark::State& state) {
    const std::string stream = FrameStream();
    std::vector<std::string> lines;
    for (auto _ : state) {
        LineReader reader;
        size_t count = 0;
        for (size_t at = 0; at < stream.size(); at += kReadBytes) {
            lines.clear();
            reader.Feed(std::string_view(stream).substr(at, kReadBytes), lines);
            count += lines.size();
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["frames_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 10000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LineReader);

void BM_AdapterSession(benchmark::State& state) {
    const std::string stream = FrameStream();
    std::vector<AdapterFrame> frames;
    for (auto _ : state) {
        state.PauseTiming();
        SlcanSession session(500000, SlcanSession::kOpenTimeNs);
        std::string out;
        // Through the open, with an adapter that answers, and online.
        session.NextWrite(out, 0);
        session.Received("\r", 1);
        session.NextWrite(out, 2);
        session.Received("VL2K4\r", 3); // a firmware that needs no probe after V
        session.NextWrite(out, 4);
        session.Received("\r", 5);
        session.GoOnline(ChannelMode::Normal, true, 6);
        session.NextWrite(out, 7);
        session.Received("\r", 8);
        state.ResumeTiming();
        uint64_t nowNs = 10;
        for (size_t at = 0; at < stream.size(); at += kReadBytes) {
            session.Received(std::string_view(stream).substr(at, kReadBytes), ++nowNs);
            session.TakeAdapterFrames(frames);
        }
        benchmark::DoNotOptimize(frames.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["frames_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 10000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AdapterSession);

} // namespace
} // namespace zarnsim::slcan

BENCHMARK_MAIN();
