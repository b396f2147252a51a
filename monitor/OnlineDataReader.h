// Reads the online data buffer that the library hands back: a run of blocks,
// each starting with length (whole block), type (0x21) and kind bytes, in the
// order last frame (kind 0), observed updates kind 1, kind 2, then one trace
// block (any other kind; bit 0 set: buffered).
//
// Steps, each looking at the current block while the block count lasts:
//   1. count used up: stop.
//   2. type 0x21, kind 0: take it as the last-frame block.
//   3. type 0x21, kind 1: take it as observed updates, kind 1.
//   4. type 0x21, kind 2: take it as observed updates, kind 2.
//   5. type not 0x21: stop. Otherwise take it as the trace block.
//   6. stop: nothing after the trace block is read.
// A kind that is absent costs nothing: the same block goes on to the next step.
// A record count above 17 (updates) or 13 (trace) reads no record, but the
// block is still taken and the reader moves past it by its length.
//
// Bounds: nothing outside [start, start + size) or outside a block's declared
// length is read. A block that the steps would look at or take is instead left
// untaken, and the reading ends there, when:
//   - its length is below what it must hold (0 included): 3 to look at it at
//     all, 33 for a last frame, 5 + 14 n for n <= 17 updates (5 above 17),
//     7 + 18 n for n <= 13 trace records (7 above 13)          -> ShortBlock;
//   - that content passes the end of the given bytes          -> PastEnd.
// Every block taken is thus at least 5 bytes long, so no bytes are read twice.
//
// Examples (count, blocks):
//   0, anything                        -> nothing, NoBlockLeft
//   1, trace                           -> trace, AfterTrace
//   2, last frame + trace              -> both, AfterTrace
//   1, kind 1 + kind 2                 -> kind 1 only, NoBlockLeft
//   5, last, kind 1, kind 2, trace, trace -> the first four, AfterTrace
//   3, type 0x20 first                 -> nothing, OtherType
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "zarnapi/FrameRecords.h"
#include "zarnapi/OnlineDataLayout.h"

// The demo gets only a pointer from the library: four blocks of at most 255
// bytes is the most a buffer can hold.
constexpr size_t kMaxOnlineDataBytes = online_data::kMaxBufferBytes;

struct LastFrameBlock {
    uint16_t frameCounter; // new value whenever the library puts in a new frame
    FrameRecord frame;
};

enum class ObservedUpdateKind : uint8_t { Kind1 = 1, Kind2 = 2 };

struct ObservedUpdateBlock {
    ObservedUpdateKind kind;
    uint8_t recordCount; // as the block says
    bool countOverLimit; // above 17: no record read
    size_t recordsRead;  // recordCount, or 0 when over the limit
    ObservedUpdateRecord records[online_data::kMaxObservedUpdates];
};

enum class TraceMode { Direct, Buffered };

struct TraceBlock {
    TraceMode mode;
    bool firstPart; // buffered only: begins a new sequence
    bool lastPart;  // buffered only: ends the sequence, which is then shown
    uint16_t recordCount;
    bool countOverLimit; // above 13: no record read; the part flags still act
    size_t recordsRead;
    FrameRecord records[online_data::kMaxTraceFrames];
};

enum class ReadEnd {
    NoBlockLeft, // the block count was used up
    OtherType,   // the block at the trace step had a type other than 0x21
    AfterTrace,  // the trace block was taken; nothing after it is read
    ShortBlock,  // a block's length was below its content: not taken
    PastEnd,     // a block's content would pass the end of the bytes given: not taken
};

// The blocks taken, in the order they are read, with copies of their records.
struct OnlineData {
    std::optional<LastFrameBlock> lastFrame;
    std::optional<ObservedUpdateBlock> observedKind1;
    std::optional<ObservedUpdateBlock> observedKind2;
    std::optional<TraceBlock> trace;
    size_t blocksTaken;
    ReadEnd end;
};

// size: how many bytes from start may be read (the demo passes
// kMaxOnlineDataBytes). start may be null when size is 0.
OnlineData ReadOnlineData(const uint8_t* start, size_t size, uint16_t blockCount);
