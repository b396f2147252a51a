// Every library call in every phase with good and bad arguments, and the status
// each must return: one table for the simulator object natively and for the
// built ZARNAPI.dll under Wine. Each runner brings its library into the phase
// and makes the call through its own LibraryCalls.
//
//   for (const PhaseCallCase& c : CallsByPhase())
//       for (size_t p = 0; p < kCallPhaseCount; ++p)
//           ...bring to phase p, then EXPECT_EQ(c.run(calls), c.expected[p])
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "simulator/core/SimStatus.h"
#include "zarnapi/LibraryRecords.h"

namespace zarnsim {

// The library's functions as the table calls them.
class LibraryCalls {
  public:
    virtual ~LibraryCalls() = default;
    virtual SimStatus Init(const char* libraryName) = 0;
    virtual SimStatus Deinit() = 0;
    virtual SimStatus Open(int32_t hardwareType, int32_t param1, int32_t param2, int32_t param3,
                           int32_t* handle) = 0;
    virtual SimStatus Close() = 0;
    virtual SimStatus SetGlobalParameters(int32_t first, int32_t second, int32_t third) = 0;
    virtual SimStatus SetBusTiming(int32_t busMode, uint32_t bitTimingWord) = 0;
    virtual SimStatus SetBusMode(int32_t busMode) = 0;
    virtual SimStatus SetOnlineParameters(int32_t channel,
                                          const OnlineParameterRecord* parameters) = 0;
    virtual SimStatus DefineTransmitFrame(int32_t channel, const TransmitFrameRecord* frame) = 0;
    virtual SimStatus SendFrame(int32_t channel, int32_t count) = 0;
    virtual SimStatus ClearObservedFrames(int32_t channel) = 0;
    virtual SimStatus AddObservedFrame(int32_t channel, const uint8_t* rowIndex,
                                       uint32_t identifierWord, int32_t reserved1,
                                       int32_t reserved2, int32_t reserved3) = 0;
    virtual SimStatus GoOffline(int32_t channel) = 0;
    virtual SimStatus GoOnline() = 0;
    virtual SimStatus ReleaseOnlineData() = 0;
    virtual SimStatus GetOnlineData(const uint8_t** buffer, uint16_t* blockCount) = 0;
    virtual SimStatus DefineRequestData(int32_t requestId, int32_t target, int32_t service,
                                        int32_t data1, int32_t data2, int32_t data3,
                                        int32_t data4) = 0;
    virtual SimStatus SetPeriodicRequest(int32_t enable, int32_t periodMs) = 0;
    virtual SimStatus DefineRequest(int32_t requestId, int32_t target, int32_t responseService,
                                    int32_t mode) = 0;
};

// Uninitialised; initialised; opened, with the demo's download made; online.
constexpr size_t kCallPhaseCount = 4;

struct PhaseCallCase {
    const char* call; // the function, and the argument that makes it differ
    std::function<SimStatus(LibraryCalls&)> run;
    SimStatus expected[kCallPhaseCount];
};

const std::vector<PhaseCallCase>& CallsByPhase();

} // namespace zarnsim
