// The observed identifiers registered at the settings download, each under the
// row index byte the demo gave, and the latest frame of each since the last
// fetch.
//
//   Add(0, 0x10A); Add(1, 0x200)
//   FrameSeen(0x10A #1); FrameSeen(0x10A #2)  -> TakeUpdates(0, 16) gives row 0
//   with frame #2 only; a second TakeUpdates gives nothing.
//   An extended frame counts for the identifier of its top eleven bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "zarnapi/FrameRecords.h"
#include "zarnapi/ObservedRows.h"
#include "simulator/bus/BusFrame.h"

namespace zarnsim {

class ObservedTable {
  public:
    static constexpr size_t kRows = kMaxObservedRows;

    void Clear();
    // rowIndex 0 to 19, identifier 0 to 0x7FF; registering an index again moves it.
    bool Add(uint8_t rowIndex, uint32_t identifier);
    size_t RegisteredCount() const;

    void FrameSeen(const TimedFrame& frame);

    // Fresh rows with index firstRow..lastRow, lowest first, written to out
    // (room for lastRow - firstRow + 1); they are then no longer fresh.
    size_t TakeUpdates(uint8_t firstRow, uint8_t lastRow, ObservedUpdateRecord* out);
    // Nothing is fresh any more (going online starts afresh).
    void ForgetUpdates();

  private:
    struct Row {
        bool registered = false;
        bool fresh = false;
        uint32_t identifier = 0;
        TimedFrame latest;
    };
    std::array<Row, kRows> m_rows{};
    // Per 11-bit identifier, a mask of the rows registered for it.
    std::array<uint32_t, 2048> m_rowsOfIdentifier{};
};

} // namespace zarnsim
