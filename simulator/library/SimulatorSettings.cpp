#include "simulator/library/Simulator.h"

#include <cstring>

#include "base/ByteOrder.h"
#include "simulator/bus/BitTiming.h"
#include "simulator/library/SimulatorLimits.h"
#include "zarnapi/BitTimingWord.h"
#include "zarnapi/FrameRecords.h"
#include "zarnapi/LibraryRecords.h"
#include "zarnapi/StdIdentifier.h"

// The settings downloaded while opened and offline, and going online.
namespace zarnsim {

using namespace limits;

SimStatus Simulator::NeedOpenedOffline() const {
    switch (m_phase) {
    case Phase::Uninitialised:
        return SimStatus::NotInitialised;
    case Phase::Initialised:
        return SimStatus::NotOpened;
    case Phase::Online:
        return SimStatus::AlreadyOnline;
    case Phase::Opened:
        break;
    }
    return SimStatus::Ok;
}

SimStatus Simulator::SetGlobalParameters(int32_t first, int32_t second, int32_t third) {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (first < 0 || second < 0 || third < 0) {
        return SimStatus::ArgumentOutOfRange;
    }
    return SimStatus::Ok;
}

SimStatus Simulator::SetBusTiming(int32_t busMode, uint32_t bitTimingWord) {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (busMode < 0 || busMode >= kBusModeCount || bitTimingWord > kMaxBitTimingWord) {
        return SimStatus::ArgumentOutOfRange;
    }
    m_busMode = busMode;
    m_bitTimingWord = bitTimingWord;
    m_haveBusTiming = true;
    return SimStatus::Ok;
}

SimStatus Simulator::SetBusMode(int32_t busMode) {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (busMode < 0 || busMode >= kBusModeCount) {
        return SimStatus::ArgumentOutOfRange;
    }
    m_busMode = busMode;
    return SimStatus::Ok;
}

SimStatus Simulator::SetOnlineParameters(int32_t channel, const OnlineParameterRecord* parameters) {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (parameters == nullptr) {
        return SimStatus::NullPointer;
    }
    if (channel != 0) {
        return SimStatus::ArgumentOutOfRange;
    }
    return SimStatus::Ok;
}

SimStatus Simulator::DefineTransmitFrame(int32_t channel, const TransmitFrameRecord* frameRecord) {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (frameRecord == nullptr) {
        return SimStatus::NullPointer;
    }
    const uint8_t* record24 = frameRecord->bytes;
    const uint32_t id = GetU32LE(record24 + transmit_frame::kIdentifier);
    const uint8_t length = record24[transmit_frame::kDataLength];
    if (channel != 0 || id > kMaxExtendedIdentifier || length > kDataFieldSize) {
        return SimStatus::ArgumentOutOfRange;
    }
    BusFrame frame;
    frame.id = id;
    frame.format = id > kMaxStdIdentifier ? IdentifierFormat::Extended : IdentifierFormat::Standard;
    frame.length = length;
    // The record has room for 8 data bytes up to its end.
    std::memcpy(frame.data.data(), record24 + transmit_frame::kData, length);
    frame.direction = FrameDirection::Transmitted;
    frame.role = TraceRole::Direct;
    m_transmitFrame = frame;
    m_haveTransmitFrame = true;
    return SimStatus::Ok;
}

SimStatus Simulator::ClearObservedFrames(int32_t channel) {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (channel != 0) {
        return SimStatus::ArgumentOutOfRange;
    }
    m_observed.Clear();
    return SimStatus::Ok;
}

SimStatus Simulator::AddObservedFrame(int32_t channel, const uint8_t* rowIndex,
                                      uint32_t identifierWord, int32_t /*reserved1*/,
                                      int32_t /*reserved2*/, int32_t /*reserved3*/) {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (rowIndex == nullptr) {
        return SimStatus::NullPointer;
    }
    // A standard identifier word has bits 8 to 12 clear and nothing above bit 15.
    if (channel != 0 || *rowIndex > kLastRow || identifierWord > 0xFFFFu ||
        (identifierWord & 0x1F00u) != 0) {
        return SimStatus::ArgumentOutOfRange;
    }
    const uint32_t identifier = DecodeStdIdentifier(static_cast<uint8_t>(identifierWord & 0xFFu),
                                                    static_cast<uint8_t>(identifierWord >> 8));
    m_observed.Add(*rowIndex, identifier);
    return SimStatus::Ok;
}

SimStatus Simulator::GoOnline() {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (!m_haveBusTiming) {
        return SimStatus::NoBusTiming;
    }
    const uint64_t nowNs = m_clock();
    // The bus's time zero gets its place on the PC's clock the first time only:
    // the time stamps count on from the same zero for the library's life.
    m_wallTie.TieOnce(nowNs, m_unixClock());
    const double interfaceRate = RateFromBitTimingWord(m_bitTimingWord);
    m_receiving = RatesMatch(static_cast<double>(m_config.busBitRate), interfaceRate);
    // What each going online starts afresh, whichever the bus.
    m_trace.Clear();
    m_observed.ForgetUpdates();
    m_framesSeen = 0;
    m_newFrameSinceFetch = false;
    m_exchange.SetBusRunning(true);
    m_bus->GoOnline(nowNs, OnlineRate{interfaceRate, m_receiving});
    m_phase = Phase::Online;
    return SimStatus::Ok;
}

} // namespace zarnsim
