// Binds the ZarnAPI functions declared in ZarnApi.h to ZARNAPI.dll.
//
// The library is looked up in the folder of the running executable, then in
// the system folder, where device installers put it; never in the current
// directory or along PATH, where another file of that name could be planted.
// Its own dependencies are searched the same way. Its functions are bound by
// ordinal.
//
//   std::string problem;
//   if (!BindZarnApi(problem))   // problem: "ZARNAPI.dll in C:\Demo is a 32-bit library; ..."
//       ...tell the user and stop
//   ZARNDLL_Init("ZARN32.DLL");  // now calls into the library
//
// The texts of `problem` are those of control/BindingMessages.h. Calling a
// ZARNDLL_ function while nothing is bound returns kZarnNotBound.
#pragma once

#include <string>

#include "control/BindingMessages.h"
#include "zarnapi/ZarnApi.h"

// Status returned by every ZARNDLL_ function while no library is bound.
constexpr ZARN_STATUS kZarnNotBound = -1;

// Binds ZARNAPI.dll from the executable's folder, else the system folder. On
// failure nothing is bound and `problem` says what was not found, or why the
// file found could not be used.
bool BindZarnApi(std::string& problem);

// Binds from the library at `dllPath` (a full path); its dependencies are
// searched in its own folder and the system folder. Same results.
bool BindZarnApiFrom(const std::string& dllPath, std::string& problem);

// Unbinds and unloads the library; the functions return kZarnNotBound again.
void UnbindZarnApi();
