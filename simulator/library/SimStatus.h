// The statuses that the simulated ZARNAPI.dll returns. 0 is success; every
// other value names one reason why a call was refused, and a refused call
// changes nothing.
//
//   ZARNDLL_Init("ZARN32.DLL") twice        -> Ok, then AlreadyInitialised
//   ZARNDLL_GetOnlineData before going online -> NotOnline
//   ZARNDLL_ReleaseOnlineData with no buffer  -> NoBufferHeld
#pragma once

#include <cstdint>

namespace zarnsim {

enum class SimStatus : int32_t {
    Ok = 0,
    NotInitialised = 1,      // the call needs ZARNDLL_Init first
    AlreadyInitialised = 2,  // ZARNDLL_Init while initialised (or further on)
    NotOpened = 3,           // the call needs an opened, offline interface
    AlreadyOpened = 4,       // ZARNDLL_Open twice, or ZARNDLL_Deinit before ZARNDLL_Close
    NotOnline = 5,           // the call needs the interface online
    AlreadyOnline = 6,       // settings, ZARNDLL_Close or ZARNDLL_GoOnline while online
    NoBusTiming = 7,         // ZARNDLL_GoOnline before ZARNDLL_SetBusTiming
    NoTransmitFrame = 8,     // ZARNDLL_SendFrame before ZARNDLL_DefineTransmitFrame
    RequestNotDefined = 9,   // request data or periodic switch-on before the request is defined
    BufferStillHeld = 10,    // ZARNDLL_GetOnlineData before the last buffer was released
    NoBufferHeld = 11,       // ZARNDLL_ReleaseOnlineData without a buffer
    NullPointer = 12,        // a pointer argument is null
    ArgumentOutOfRange = 13, // a value argument (channel, mode, index, word, ...) is out of range
    ConfigError = 14,        // ZARNDLL_Open: the configuration or the replay log is faulty
    InjectedFailure = 15,    // a failure asked for by the configuration
    ResourceFailure = 16,    // the simulator ran out of memory; nothing changed
};

inline int32_t ToInt(SimStatus status) {
    return static_cast<int32_t>(status);
}

// Short name of a status for messages: SimStatus::NotOnline -> "NotOnline".
const char* StatusName(SimStatus status);

} // namespace zarnsim
