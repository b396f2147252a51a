#include "simulator/library/RecordEncoding.h"

#include <cstring>

namespace zarnsim {

namespace {

FrameFields FieldsOf(const TimedFrame& timed) {
    const BusFrame& frame = timed.frame;
    FrameFields fields;
    fields.direction = frame.direction;
    fields.format = frame.format;
    fields.identifier = frame.id;
    fields.dataLength = frame.length;
    std::memcpy(fields.data, frame.data.data(), kDataFieldSize);
    fields.timeStamp = TimeStamp100us(timed.endNs);
    return fields;
}

} // namespace

uint32_t TimeStamp100us(uint64_t ns) {
    return TimeStampOfNs(ns);
}

FrameRecord EncodeFrameRecord(const TimedFrame& timed) {
    return ::EncodeFrameRecord(FieldsOf(timed));
}

ObservedUpdateRecord EncodeObservedUpdate(uint8_t rowIndex, const TimedFrame& timed) {
    return ::EncodeObservedUpdate(rowIndex, FieldsOf(timed));
}

} // namespace zarnsim
