// Reads the largest buffer the library can hand back (a last frame, 17 + 3
// observed updates, 13 trace frames) and makes the row texts of every record,
// as one poll of the demo does. Reports records per second.
#include "monitor/OnlineBufferBuilder.h"
#include "monitor/OnlineDataReader.h"
#include "monitor/RowText.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace online_data;

std::vector<uint8_t> MaximalBuffer() {
    std::vector<ObservedUpdateRecord> kind1;
    for (uint8_t i = 0; i < kMaxObservedUpdates; ++i) {
        kind1.push_back(MakeTestUpdate(i, 0x08, 1234567u + i));
    }
    std::vector<ObservedUpdateRecord> kind2;
    for (uint8_t i = 0; i < 3; ++i) {
        kind2.push_back(MakeTestUpdate(i, 0x88, 123456789u + i));
    }
    std::vector<FrameRecord> trace;
    for (uint8_t i = 0; i < kMaxTraceFrames; ++i) {
        trace.push_back(MakeTestFrame(0x100u + i, 0x08, 863999999u - i, i % 2 == 0));
    }
    OnlineBufferBuilder builder;
    builder.LastFrame(7, MakeTestFrame(0x10A, 0x88, 0xFFFFFFFF, true))
        .ObservedUpdates(1, kind1)
        .ObservedUpdates(2, kind2)
        .Trace(kBufferedTraceKind, kFirstPartFlag | kLastPartFlag, trace);
    return builder.Bytes();
}

constexpr int64_t kRecordsPerBuffer = 1 + kMaxObservedUpdates + 3 + kMaxTraceFrames;

void ReadBufferAndMakeRowTexts(benchmark::State& state) {
    const std::vector<uint8_t> buffer = MaximalBuffer();
    for (auto _ : state) {
        const OnlineData data = ReadOnlineData(buffer.data(), buffer.size(), 4);
        benchmark::DoNotOptimize(MakeFrameRowTexts(data.lastFrame->frame));
        for (const auto* block : {&data.observedKind1, &data.observedKind2}) {
            for (size_t i = 0; i < (*block)->recordsRead; ++i) {
                benchmark::DoNotOptimize(MakeObservedRowTexts((*block)->records[i]));
            }
        }
        for (size_t i = 0; i < data.trace->recordsRead; ++i) {
            benchmark::DoNotOptimize(MakeFrameRowTexts(data.trace->records[i]));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecordsPerBuffer);
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kRecordsPerBuffer), benchmark::Counter::kIsRate);
}
BENCHMARK(ReadBufferAndMakeRowTexts);

void ReadBufferOnly(benchmark::State& state) {
    const std::vector<uint8_t> buffer = MaximalBuffer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadOnlineData(buffer.data(), buffer.size(), 4));
    }
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kRecordsPerBuffer), benchmark::Counter::kIsRate);
}
BENCHMARK(ReadBufferOnly);

} // namespace

BENCHMARK_MAIN();
