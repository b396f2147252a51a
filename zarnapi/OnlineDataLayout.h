// The online data buffer that ZARNDLL_GetOnlineData hands out: a run of
// length-prefixed blocks, at most one of each kind, in the order last frame,
// observed updates of kind 1, of kind 2, trace. The library writes it
// (simulator/library/OnlineBufferWriter), the demo reads it
// (monitor/OnlineDataReader); both take the layout from here.
//
// Every block:        0 length (whole block) | 1 type (0x21) | 2 kind
// Last frame, kind 0: 5-6 frame counter | 15-32 FrameRecord          (33 bytes)
// Observed, kind 1/2: 4 record count | 5.. ObservedUpdateRecords      (5 + 14 n)
// Trace, other kinds: 3 part flags | 5-6 record count | 7.. FrameRecords (7 + 18 n)
// Bytes not named here are not read; the library may put anything there.
//
// A trace block's kind says only by bit 0 whether it is direct (clear) or
// buffered (set); its other bits mean nothing. Writers use 0x10 and 0x11 so
// that no trace block looks like a last-frame or observed block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zarnapi/FrameRecords.h"
#include "zarnapi/RecordLayout.h"

namespace online_data {

// Block header.
constexpr size_t kLengthOffset = 0;
constexpr size_t kTypeOffset = 1;
constexpr size_t kKindOffset = 2;
constexpr size_t kHeaderSize = 3;
constexpr uint8_t kBlockType = 0x21;  // the only type read
constexpr size_t kMaxBlockSize = 255; // the length is one byte

// Block kinds.
constexpr uint8_t kLastFrameKind = 0;
constexpr uint8_t kObservedKind1 = 1;
constexpr uint8_t kObservedKind2 = 2;
constexpr uint8_t kBufferedTraceBit = 0x01;
constexpr uint8_t kDirectTraceKind = 0x10;
constexpr uint8_t kBufferedTraceKind = 0x11;

// Last-frame block.
constexpr size_t kFrameCounterOffset = 5;
constexpr size_t kLastFrameOffset = 15;
constexpr size_t kLastFrameBlockSize = kLastFrameOffset + sizeof(FrameRecord); // 33

// Observed-update block.
constexpr size_t kUpdateCountOffset = 4;
constexpr size_t kUpdatesOffset = 5;
constexpr size_t kMaxObservedUpdates = 17; // 5 + 14 * 17 = 243 bytes; 18 would need 257

constexpr size_t ObservedBlockSize(size_t recordCount) {
    return kUpdatesOffset + sizeof(ObservedUpdateRecord) * recordCount;
}

// Trace block.
constexpr size_t kPartFlagsOffset = 3;
constexpr size_t kTraceCountOffset = 5;
constexpr size_t kTraceFramesOffset = 7;
constexpr size_t kMaxTraceFrames = 13;   // 7 + 18 * 13 = 241 bytes; 14 would need 259
constexpr uint8_t kFirstPartFlag = 0x01; // begins a buffered sequence
constexpr uint8_t kLastPartFlag = 0x02;  // ends it: the sequence is shown

constexpr size_t TraceBlockSize(size_t recordCount) {
    return kTraceFramesOffset + sizeof(FrameRecord) * recordCount;
}

static_assert(ObservedBlockSize(kMaxObservedUpdates) <= kMaxBlockSize, "fits the length byte");
static_assert(ObservedBlockSize(kMaxObservedUpdates + 1) > kMaxBlockSize, "largest count");
static_assert(TraceBlockSize(kMaxTraceFrames) <= kMaxBlockSize, "fits the length byte");
static_assert(TraceBlockSize(kMaxTraceFrames + 1) > kMaxBlockSize, "largest count");

// The fields each block kind reads, header included; the blocks of records
// are checked at their largest record count.
constexpr RecordField kLastFrameFields[] = {{kLengthOffset, 1},
                                            {kTypeOffset, 1},
                                            {kKindOffset, 1},
                                            {kFrameCounterOffset, 2},
                                            {kLastFrameOffset, sizeof(FrameRecord)}};
constexpr RecordField kObservedFields[] = {
    {kLengthOffset, 1},
    {kTypeOffset, 1},
    {kKindOffset, 1},
    {kUpdateCountOffset, 1},
    {kUpdatesOffset, sizeof(ObservedUpdateRecord) * kMaxObservedUpdates}};
constexpr RecordField kTraceFields[] = {
    {kLengthOffset, 1},     {kTypeOffset, 1},
    {kKindOffset, 1},       {kPartFlagsOffset, 1},
    {kTraceCountOffset, 2}, {kTraceFramesOffset, sizeof(FrameRecord) * kMaxTraceFrames}};
static_assert(kHeaderSize == kKindOffset + 1, "the header is the first three bytes");
static_assert(FieldsInsideRecord(kLastFrameFields, kLastFrameBlockSize), "fields inside");
static_assert(FieldsDoNotOverlap(kLastFrameFields), "fields in order, apart");
static_assert(LastFieldEndsRecord(kLastFrameFields, kLastFrameBlockSize), "frame ends it");
static_assert(FieldsInsideRecord(kObservedFields, ObservedBlockSize(kMaxObservedUpdates)),
              "fields inside");
static_assert(FieldsDoNotOverlap(kObservedFields), "fields in order, apart");
static_assert(LastFieldEndsRecord(kObservedFields, ObservedBlockSize(kMaxObservedUpdates)),
              "records end it");
static_assert(FieldsInsideRecord(kTraceFields, TraceBlockSize(kMaxTraceFrames)), "fields inside");
static_assert(FieldsDoNotOverlap(kTraceFields), "fields in order, apart");
static_assert(LastFieldEndsRecord(kTraceFields, TraceBlockSize(kMaxTraceFrames)), "records end it");
static_assert(kLastFrameBlockSize <= kMaxBlockSize, "fits the length byte");

// A buffer holds at most four blocks.
constexpr size_t kMaxBlocks = 4;
constexpr size_t kMaxBufferBytes = kMaxBlocks * kMaxBlockSize;

} // namespace online_data
