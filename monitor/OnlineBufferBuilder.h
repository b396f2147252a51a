// Test and benchmark side: writes online data buffers block by block, the way
// the library lays them out, so that cases read as the blocks they hold. Bytes
// the reader must not look at are filled with kNotReadFill.
//
//   OnlineBufferBuilder()
//       .LastFrame(5, MakeTestFrame(0x10A, 0x03, 1234567))
//       .Trace(online_data::kDirectTraceKind, 0, {frameA, frameB})
//       .Bytes() -> 33 + 43 bytes
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zarnapi/FrameRecords.h"
#include "zarnapi/OnlineDataLayout.h"

constexpr uint8_t kNotReadFill = 0xEE;

// A frame with the given identifier (in bytes 2, 3), format-and-length byte and
// time stamp; data bytes seed, seed + 1, ...; direction byte 0x04 when transmitted.
FrameRecord MakeTestFrame(uint32_t identifier, uint8_t formatAndLength, uint32_t timeStamp,
                          bool transmitted = false, uint8_t seed = 0x10);

ObservedUpdateRecord MakeTestUpdate(uint8_t rowIndex, uint8_t formatAndLength, uint32_t timeStamp,
                                    uint8_t seed = 0x20);

class OnlineBufferBuilder {
  public:
    OnlineBufferBuilder& LastFrame(uint16_t frameCounter, const FrameRecord& frame);
    // recordCount: the count written into the block, when it differs from the
    // records present (a count over the limit, say).
    OnlineBufferBuilder& ObservedUpdates(uint8_t kind,
                                         const std::vector<ObservedUpdateRecord>& records,
                                         std::optional<uint8_t> recordCount = std::nullopt);
    OnlineBufferBuilder& Trace(uint8_t kind, uint8_t partFlags,
                               const std::vector<FrameRecord>& records,
                               std::optional<uint16_t> recordCount = std::nullopt);
    // Any bytes as a block of their own (its first byte is its length).
    OnlineBufferBuilder& Raw(const std::vector<uint8_t>& bytes);
    // Overwrites the length byte of the block added last.
    OnlineBufferBuilder& WithLength(uint8_t length);
    // Adds bytes of padding at the end of the block added last, counted in its length.
    OnlineBufferBuilder& WithPadding(uint8_t count);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    // Where each block begins.
    const std::vector<size_t>& BlockStarts() const { return m_blockStarts; }

  private:
    void Begin(uint8_t type, uint8_t kind);
    void End();

    std::vector<uint8_t> m_bytes;
    std::vector<size_t> m_blockStarts;
};
