// Where the tests of loading the library look: the Windows system folder, and
// which width the build in otherbuild/ has (the one this program is not).
#pragma once

#include <windows.h>

#include <string>

namespace zarn_test {

// The width of the library in otherbuild/: the one this program is not.
inline std::string OtherBitness() {
    return sizeof(void*) == 8 ? "32-bit" : "64-bit";
}

// "C:\windows\system32" in the test's Wine prefix.
inline std::string SystemFolder() {
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    return std::string(path, length);
}

} // namespace zarn_test
