// Binds the ZarnAPI functions declared in ZarnApi.h to ZARNAPI.dll.
//
// The library is looked up only in the folder of the running executable, by
// its full path: never in the current directory or along PATH, where another
// file of that name could be planted. Its functions are bound by ordinal.
//
//   std::string problem;
//   if (!BindZarnApi(problem))   // problem: "ZARNAPI.dll was not found in C:\Demo\." ...
//       ...tell the user and stop
//   ZARNDLL_Init("ZARN32.DLL");  // now calls into the library
//
// Calling a ZARNDLL_ function while nothing is bound returns kZarnNotBound.
#pragma once

#include <string>

#include "control/ZarnApi.h"

// Status returned by every ZARNDLL_ function while no library is bound.
constexpr ZARN_STATUS kZarnNotBound = -1;

// The file name of the library beside the executable.
extern const char kZarnApiFileName[];

// Binds from "<folder of this executable>\ZARNAPI.dll". On failure nothing is
// bound and `problem` says which file or which function is missing.
bool BindZarnApi(std::string& problem);

// Binds from the library at `dllPath` (a full path). Same results.
bool BindZarnApiFrom(const std::string& dllPath, std::string& problem);

// Unbinds and unloads the library; the functions return kZarnNotBound again.
void UnbindZarnApi();
