// Builds the buffer handed out by ZARNDLL_GetOnlineData (its layout:
// zarnapi/OnlineDataLayout.h): at most one block of each kind, in the order last
// frame, observed updates of rows 0-16 (kind 1) and rows 17-19 (kind 2), trace.
//
//   Begin(); AddLastFrame(7, frame)       -> one block of 33 bytes, counter 7
//   AddObservedUpdates(kind 1, 17 records) -> a block of 5 + 17 * 14 = 243 bytes
//   AddTrace(chunk of 13)                  -> a block of 7 + 13 * 18 = 241 bytes
// Record counts beyond the one-byte length's limits (17 updates, 13 trace
// frames) are cut to the limit, so no block passes 255 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "simulator/library/SimulatorLimits.h"
#include "simulator/library/TraceQueue.h"
#include "zarnapi/FrameRecords.h"
#include "zarnapi/OnlineDataLayout.h"

namespace zarnsim {

// A full buffer: last frame, 17 updates, the 3 rows left, 13 trace frames.
constexpr size_t kMaxBufferSize =
    online_data::kLastFrameBlockSize + online_data::ObservedBlockSize(limits::kLastRowOfKind1 + 1) +
    online_data::ObservedBlockSize(limits::kLastRow - limits::kLastRowOfKind1) +
    online_data::TraceBlockSize(online_data::kMaxTraceFrames);

class OnlineBufferWriter {
  public:
    void Begin();

    void AddLastFrame(uint16_t frameCounter, const FrameRecord& frame);
    void AddObservedUpdates(uint8_t kind, const ObservedUpdateRecord* records, size_t count);
    void AddTrace(const TraceChunk& chunk);

    const uint8_t* Data() const { return m_bytes.data(); }
    size_t Size() const { return m_size; }
    uint16_t BlockCount() const { return m_blocks; }

  private:
    uint8_t* StartBlock(size_t size, uint8_t kind);

    std::array<uint8_t, kMaxBufferSize> m_bytes{};
    size_t m_size = 0;
    uint16_t m_blocks = 0;
};

} // namespace zarnsim
