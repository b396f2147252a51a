// Builds the buffer handed out by ZARNDLL_GetOnlineData: length-prefixed blocks
// of type 0x21, at most one of each kind, in the order last frame (kind 0),
// observed updates rows 0-16 (kind 1) and rows 17-19 (kind 2), trace (kind 0x10
// direct, 0x11 buffered, byte 3 = part flags: bit 0 first, bit 1 last).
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

#include "monitor/FrameRecords.h"
#include "simulator/core/TraceQueue.h"

namespace zarnsim {

constexpr uint8_t kBlockType = 0x21;
constexpr uint8_t kKindLastFrame = 0;
constexpr uint8_t kKindObservedLow = 1;  // rows 0 to 16
constexpr uint8_t kKindObservedHigh = 2; // rows 17 to 19
constexpr uint8_t kKindTraceDirect = 0x10;
constexpr uint8_t kKindTraceBuffered = 0x11;
constexpr uint8_t kPartFirst = 0x01;
constexpr uint8_t kPartLast = 0x02;

constexpr size_t kLastFrameBlockSize = 33;
constexpr size_t kMaxUpdatesPerBlock = 17;
constexpr size_t kMaxTracePerBlock = 13;
// Last frame 33 + updates 243 + updates 5 + 3 * 14 + trace 241.
constexpr size_t kMaxBufferSize = 33 + 243 + 47 + 241;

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
