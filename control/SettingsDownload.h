// The settings download: the one fixed sequence of library calls that hands
// the bus mode, the bit-timing word and the observed identifiers to the
// library, with the demo's transmit frame and online parameters. The dialog's
// "Download Settings" and the simulator's tests both make it through the
// library's call interface.
//
//   DownloadSettings(library, {3, 0x49C0}, {0x10A, 0x200, 0x300});
//   -> SetGlobalParameters(49000, 49000, 1000), SetBusTiming(3, 0x49C0),
//      SetBusMode(3), ClearObservedFrames(0),
//      AddObservedFrame(0, &0, 0x4021, 0, 0, 0), ... (&1, 0x0040), (&2, 0x0060),
//      DefineTransmitFrame(0, &transmit), SetOnlineParameters(0, &parameters)
//
// No status is examined: every call is made whatever the one before returned.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "control/DemoRecords.h"
#include "zarnapi/StdIdentifier.h"
#include "zarnapi/ZarnApiCalls.h"

// What the user chose for the bus.
struct BusSettings {
    int32_t busMode;        // position in the bus-mode list, 0-3
    uint32_t bitTimingWord; // of the selected bit-rate item
};

// The global parameters every download starts with.
constexpr int32_t kGlobalParameterFirst = 49000;
constexpr int32_t kGlobalParameterSecond = 49000;
constexpr int32_t kGlobalParameterThird = 1000;

// The observed identifiers, row by row. Asked for after the bus is set and
// before the library's observed frames are cleared: the dialog parses its edit
// there, and a parse fault shows its message at that point of the download.
using ObservedIdentifiers = std::function<std::vector<uint32_t>()>;

// Makes the download; row i of `observed` is registered under index byte i.
template <typename Status>
void DownloadSettings(ZarnApiCalls<Status>& library, const BusSettings& bus,
                      const ObservedIdentifiers& observed) {
    library.SetGlobalParameters(kGlobalParameterFirst, kGlobalParameterSecond,
                                kGlobalParameterThird);
    library.SetBusTiming(bus.busMode, bus.bitTimingWord);
    library.SetBusMode(bus.busMode);

    const std::vector<uint32_t> identifiers = observed();
    library.ClearObservedFrames(0);
    for (size_t row = 0; row < identifiers.size(); ++row) {
        const uint8_t rowIndex = static_cast<uint8_t>(row);
        library.AddObservedFrame(0, &rowIndex, EncodeStdIdentifier(identifiers[row]), 0, 0, 0);
    }

    const TransmitFrameRecord transmitFrame = MakeTransmitFrameRecord();
    library.DefineTransmitFrame(0, &transmitFrame);
    const OnlineParameterRecord onlineParameters = MakeOnlineParameterRecord();
    library.SetOnlineParameters(0, &onlineParameters);
}

// The same with observed identifiers known in advance.
template <typename Status>
void DownloadSettings(ZarnApiCalls<Status>& library, const BusSettings& bus,
                      const std::vector<uint32_t>& identifiers) {
    DownloadSettings(library, bus, [&identifiers] { return identifiers; });
}
