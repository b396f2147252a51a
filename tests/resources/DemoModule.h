// Access to the resources of the demo executable, "ZarnAPI Demo.exe", which
// the build puts in the same folder as this test program.
//
// The executable is loaded as a data file: its resources can be read, none of
// its code runs.
//
//   DemoExecutablePath()                -> "C:\\...\\bin\\ZarnAPI Demo.exe"
//   FindDemoResource(RT_DIALOG, 102)    -> the bytes of the main dialog template
//   FindDemoResource(RT_DIALOG, 999)    -> std::nullopt
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct ResourceBlock {
    const std::uint8_t* data;
    std::size_t size;
};

std::string DemoExecutablePath();

// The executable's module handle, loaded once; NULL when it cannot be loaded.
HMODULE DemoModule();

std::optional<ResourceBlock> FindDemoResource(LPCSTR type, int number);
