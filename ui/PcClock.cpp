#include "ui/PcClock.h"

#include <windows.h>

namespace {

// FILETIME counts 100 ns from 1601; this many of them lie before 1970.
constexpr uint64_t kFileTimeOf1970 = 116444736000000000;

using GetTimeFunction = VOID(WINAPI*)(LPFILETIME);

// GetSystemTimePreciseAsFileTime (Windows 8 on) where there is one, else the
// system time, which moves in timer ticks.
GetTimeFunction SystemTimeFunction() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    FARPROC precise =
        kernel != nullptr ? GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime") : nullptr;
    if (precise == nullptr)
        return GetSystemTimeAsFileTime;
    GetTimeFunction function;
    static_assert(sizeof function == sizeof precise, "function pointers alike");
    CopyMemory(&function, &precise, sizeof function);
    return function;
}

} // namespace

uint64_t PcClockUnixNs() {
    static const GetTimeFunction getTime = SystemTimeFunction();
    FILETIME now;
    getTime(&now);
    const uint64_t ticks = (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    return ticks < kFileTimeOf1970 ? 0 : (ticks - kFileTimeOf1970) * 100;
}
