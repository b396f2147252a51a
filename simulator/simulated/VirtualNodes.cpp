#include "simulator/simulated/VirtualNodes.h"

namespace zarnsim {

// Identifiers 10A, 200 and 300 are the ones the demo observes by default.
const VirtualMessage kVirtualMessages[] = {
    {0x10A, IdentifierFormat::Standard, 8, 10000, DataPattern::Counter},
    {0x200, IdentifierFormat::Standard, 8, 20000, DataPattern::Ramp},
    {0x300, IdentifierFormat::Standard, 4, 100000, DataPattern::Flags},
    {0x0C1, IdentifierFormat::Standard, 8, 50000, DataPattern::Ramp},
    {0x3E8, IdentifierFormat::Standard, 2, 1000000, DataPattern::Counter},
    {0x0CF00400, IdentifierFormat::Extended, 8, 20000, DataPattern::Counter},
    {0x18FEF100, IdentifierFormat::Extended, 8, 100000, DataPattern::Ramp},
    {0x1ABCDEF0, IdentifierFormat::Extended, 3, 500000, DataPattern::Flags},
};
const size_t kVirtualMessageCount = sizeof(kVirtualMessages) / sizeof(kVirtualMessages[0]);

uint32_t MixBits(uint32_t seed, uint32_t value) {
    uint32_t x = seed * 0x9E3779B9u ^ (value + 0x7F4A7C15u);
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

std::array<uint8_t, 8> PatternData(DataPattern pattern, uint8_t length, uint32_t seed,
                                   uint32_t cycle) {
    std::array<uint8_t, 8> data{};
    for (size_t i = 0; i < length && i < data.size(); ++i) {
        const uint32_t index = static_cast<uint32_t>(i);
        uint32_t value = 0;
        switch (pattern) {
        case DataPattern::Counter:
            value = i < 4 ? cycle >> (8 * index) : MixBits(seed, index);
            break;
        case DataPattern::Ramp:
            value = MixBits(seed, index) + cycle * 3u * (index + 1u);
            break;
        case DataPattern::Flags:
            value = MixBits(seed + index, cycle / 10u);
            break;
        }
        data[i] = static_cast<uint8_t>(value & 0xFFu);
    }
    return data;
}

PeriodicNode::PeriodicNode(const VirtualMessage& message, uint32_t seed)
    : m_message(message), m_seed(MixBits(seed, message.id)),
      m_periodNs(static_cast<uint64_t>(message.periodUs) * 1000u) {
    if (m_periodNs == 0) {
        m_periodNs = 1;
    }
    m_frame.id = message.id;
    m_frame.format = message.format;
    m_frame.length = message.length;
}

void PeriodicNode::Start(uint64_t startNs) {
    m_cycle = 0;
    m_skipped = 0;
    m_nextReadyNs = startNs + MixBits(m_seed, 0xFFFFu) % m_periodNs;
    PrepareFrame();
}

void PeriodicNode::FrameSent(uint64_t endNs) {
    ++m_cycle;
    m_nextReadyNs += m_periodNs;
    if (m_nextReadyNs + m_periodNs <= endNs) {
        const uint64_t missed = (endNs - m_nextReadyNs) / m_periodNs;
        m_nextReadyNs += missed * m_periodNs;
        m_skipped += missed;
        m_cycle += static_cast<uint32_t>(missed);
    }
    PrepareFrame();
}

void PeriodicNode::PrepareFrame() {
    m_frame.data = PatternData(m_message.pattern, m_message.length, m_seed, m_cycle);
}

} // namespace zarnsim
