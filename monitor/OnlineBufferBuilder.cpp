#include "monitor/OnlineBufferBuilder.h"

#include "base/ByteOrder.h"

using namespace online_data;

namespace {

template <typename Record> void Append(std::vector<uint8_t>& bytes, const Record& record) {
    bytes.insert(bytes.end(), record.bytes, record.bytes + sizeof record.bytes);
}

// Fills the bytes from the end of `bytes` up to `offset` of the block begun at `start`.
void FillTo(std::vector<uint8_t>& bytes, size_t start, size_t offset) {
    bytes.resize(start + offset, kNotReadFill);
}

void AppendU16(std::vector<uint8_t>& bytes, uint16_t value) {
    uint8_t field[2];
    PutU16LE(field, value);
    bytes.insert(bytes.end(), field, field + 2);
}

} // namespace

FrameRecord MakeTestFrame(uint32_t identifier, uint8_t formatAndLength, uint32_t timeStamp,
                          bool transmitted, uint8_t seed) {
    FrameFields fields;
    fields.direction = transmitted ? FrameDirection::Transmitted : FrameDirection::Received;
    fields.identifier = identifier;
    for (uint8_t i = 0; i < kDataFieldSize; ++i) {
        fields.data[i] = static_cast<uint8_t>(seed + i);
    }
    fields.timeStamp = timeStamp;
    FrameRecord frame = EncodeFrameRecord(fields);
    // The byte as given, with bits the reader must not look at; and bytes 4, 5
    // of the arbitration field, which it must not read either.
    frame.bytes[frame_record::kFormatAndLength] = formatAndLength;
    frame.bytes[frame_record::kArbitration + 2] = kNotReadFill;
    frame.bytes[frame_record::kArbitration + 3] = kNotReadFill;
    return frame;
}

ObservedUpdateRecord MakeTestUpdate(uint8_t rowIndex, uint8_t formatAndLength, uint32_t timeStamp,
                                    uint8_t seed) {
    FrameFields fields;
    for (uint8_t i = 0; i < kDataFieldSize; ++i) {
        fields.data[i] = static_cast<uint8_t>(seed + i);
    }
    fields.timeStamp = timeStamp;
    ObservedUpdateRecord update = EncodeObservedUpdate(rowIndex, fields);
    update.bytes[observed_update::kFormatAndLength] = formatAndLength;
    return update;
}

void OnlineBufferBuilder::Begin(uint8_t type, uint8_t kind) {
    m_blockStarts.push_back(m_bytes.size());
    m_bytes.push_back(0); // length, set by End
    m_bytes.push_back(type);
    m_bytes.push_back(kind);
}

void OnlineBufferBuilder::End() {
    const size_t length = m_bytes.size() - m_blockStarts.back();
    m_bytes[m_blockStarts.back() + kLengthOffset] = static_cast<uint8_t>(length);
}

OnlineBufferBuilder& OnlineBufferBuilder::LastFrame(uint16_t frameCounter,
                                                    const FrameRecord& frame) {
    Begin(kBlockType, kLastFrameKind);
    FillTo(m_bytes, m_blockStarts.back(), kFrameCounterOffset);
    AppendU16(m_bytes, frameCounter);
    FillTo(m_bytes, m_blockStarts.back(), kLastFrameOffset);
    Append(m_bytes, frame);
    End();
    return *this;
}

OnlineBufferBuilder&
OnlineBufferBuilder::ObservedUpdates(uint8_t kind, const std::vector<ObservedUpdateRecord>& records,
                                     std::optional<uint8_t> recordCount) {
    Begin(kBlockType, kind);
    FillTo(m_bytes, m_blockStarts.back(), kUpdateCountOffset);
    m_bytes.push_back(recordCount.value_or(static_cast<uint8_t>(records.size())));
    for (const ObservedUpdateRecord& record : records) {
        Append(m_bytes, record);
    }
    End();
    return *this;
}

OnlineBufferBuilder& OnlineBufferBuilder::Trace(uint8_t kind, uint8_t partFlags,
                                                const std::vector<FrameRecord>& records,
                                                std::optional<uint16_t> recordCount) {
    Begin(kBlockType, kind);
    m_bytes.push_back(partFlags);
    FillTo(m_bytes, m_blockStarts.back(), kTraceCountOffset);
    AppendU16(m_bytes, recordCount.value_or(static_cast<uint16_t>(records.size())));
    for (const FrameRecord& record : records) {
        Append(m_bytes, record);
    }
    End();
    return *this;
}

OnlineBufferBuilder& OnlineBufferBuilder::Raw(const std::vector<uint8_t>& bytes) {
    m_blockStarts.push_back(m_bytes.size());
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

OnlineBufferBuilder& OnlineBufferBuilder::WithLength(uint8_t length) {
    m_bytes[m_blockStarts.back() + kLengthOffset] = length;
    return *this;
}

OnlineBufferBuilder& OnlineBufferBuilder::WithPadding(uint8_t count) {
    m_bytes.insert(m_bytes.end(), count, kNotReadFill);
    End();
    return *this;
}
