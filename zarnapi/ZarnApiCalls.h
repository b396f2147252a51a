// The library's functions as the methods of one interface, made from the list
// in ZarnApiFunctions.inc: the simulator implements it, the settings download
// and the simulator's contract tests call through it. `Status` is the type in
// which the caller reads the 32-bit result (ZARN_STATUS, or the simulator's
// own enumeration of its statuses).
//
//   ExportedZarnApiCalls<ZARN_STATUS> library;  // calls ZARNDLL_Init ...
//   library.Init("ZARN32.DLL");
#pragma once

#include "zarnapi/ZarnApi.h"

template <typename Status> class ZarnApiCalls {
  public:
    virtual ~ZarnApiCalls() = default;

#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments)                          \
    virtual Status name parameters = 0;
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION
};

// The interface made on the ZARNDLL_ functions of this program: those the
// loader binds, or those a library exports.
template <typename Status> class ExportedZarnApiCalls : public ZarnApiCalls<Status> {
  public:
#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments)                          \
    Status name parameters override {                                                              \
        return static_cast<Status>(ZARNDLL_##name arguments);                                      \
    }
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION
};
