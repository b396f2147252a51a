#include "monitor/OnlineBufferBuilder.h"

#include "control/StdIdentifier.h"

namespace {

void PutU32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

template <typename Record> void Append(std::vector<uint8_t>& bytes, const Record& record) {
    bytes.insert(bytes.end(), record.bytes, record.bytes + sizeof record.bytes);
}

} // namespace

FrameRecord MakeTestFrame(uint32_t identifier, uint8_t formatAndLength, uint32_t timeStamp,
                          bool transmitted, uint8_t seed) {
    FrameRecord frame{};
    const uint32_t word = EncodeStdIdentifier(identifier);
    frame.bytes[0] = transmitted ? 0x04 : 0x00;
    frame.bytes[1] = formatAndLength;
    frame.bytes[2] = static_cast<uint8_t>(word & 0xFF);
    frame.bytes[3] = static_cast<uint8_t>(word >> 8);
    frame.bytes[4] = kNotReadFill;
    frame.bytes[5] = kNotReadFill;
    for (int i = 0; i < 8; ++i) {
        frame.bytes[6 + i] = static_cast<uint8_t>(seed + i);
    }
    PutU32(frame.bytes + 14, timeStamp);
    return frame;
}

ObservedUpdateRecord MakeTestUpdate(uint8_t rowIndex, uint8_t formatAndLength, uint32_t timeStamp,
                                    uint8_t seed) {
    ObservedUpdateRecord update{};
    update.bytes[0] = rowIndex;
    update.bytes[1] = formatAndLength;
    for (int i = 0; i < 8; ++i) {
        update.bytes[2 + i] = static_cast<uint8_t>(seed + i);
    }
    PutU32(update.bytes + 10, timeStamp);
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
    m_bytes[m_blockStarts.back()] = static_cast<uint8_t>(length);
}

OnlineBufferBuilder& OnlineBufferBuilder::LastFrame(uint16_t frameCounter,
                                                    const FrameRecord& frame) {
    Begin(0x21, 0);
    m_bytes.insert(m_bytes.end(), 2, kNotReadFill);
    m_bytes.push_back(static_cast<uint8_t>(frameCounter & 0xFF));
    m_bytes.push_back(static_cast<uint8_t>(frameCounter >> 8));
    m_bytes.insert(m_bytes.end(), 8, kNotReadFill);
    Append(m_bytes, frame);
    End();
    return *this;
}

OnlineBufferBuilder&
OnlineBufferBuilder::ObservedUpdates(uint8_t kind, const std::vector<ObservedUpdateRecord>& records,
                                     std::optional<uint8_t> recordCount) {
    Begin(0x21, kind);
    m_bytes.push_back(kNotReadFill);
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
    Begin(0x21, kind);
    m_bytes.push_back(partFlags);
    m_bytes.push_back(kNotReadFill);
    const uint16_t count = recordCount.value_or(static_cast<uint16_t>(records.size()));
    m_bytes.push_back(static_cast<uint8_t>(count & 0xFF));
    m_bytes.push_back(static_cast<uint8_t>(count >> 8));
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
    m_bytes[m_blockStarts.back()] = length;
    return *this;
}

OnlineBufferBuilder& OnlineBufferBuilder::WithPadding(uint8_t count) {
    m_bytes.insert(m_bytes.end(), count, kNotReadFill);
    End();
    return *this;
}
