// The texts that say why ZARNAPI.dll could not be bound, one function per
// cause. Folders are given without a trailing backslash.
//
//   NotFoundMessage("C:\Demo", "C:\Windows\system32")
//     -> "ZARNAPI.dll was found neither in the program's folder C:\Demo nor in
//         the system folder C:\Windows\system32."
//   LoadFailureMessage("C:\Demo", ImageMachine::I386, ImageMachine::Amd64, 193)
//     -> "ZARNAPI.dll in C:\Demo is a 32-bit library; use the 32-bit ZarnAPI Demo."
//   LoadFailureMessage("C:\Demo", ImageMachine::Amd64, ImageMachine::Amd64, 126)
//     -> "The interface library C:\Demo\ZARNAPI.dll was found, but a library it
//         needs is missing."
//   MissingFunctionMessage("C:\Demo\ZARNAPI.dll", "ZARNDLL_Open", 89)
//     -> "The interface library C:\Demo\ZARNAPI.dll has no function ZARNDLL_Open (ordinal 89)."
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "control/LibraryImage.h"

// The file name of the interface library.
extern const char kZarnApiFileName[];

// Load errors the messages tell apart (Windows' numbers).
constexpr uint32_t kErrorModuleNotFound = 126;    // ERROR_MOD_NOT_FOUND
constexpr uint32_t kErrorProcedureNotFound = 127; // ERROR_PROC_NOT_FOUND

// No ZARNAPI.dll in either folder searched.
std::string NotFoundMessage(const std::string& programFolder, const std::string& systemFolder);

// No file at `path`, a library named by its full path.
std::string MissingFileMessage(const std::string& path);

// ZARNAPI.dll lies in `folder` but did not load with `error`. `machine` is
// what its header says, or nullopt when the file could not be read; a
// library for another processor than `ownMachine` is named as such whatever
// the error, since that alone keeps it from loading.
std::string LoadFailureMessage(const std::string& folder, std::optional<ImageMachine> machine,
                               ImageMachine ownMachine, uint32_t error);

// The library at `path` loaded but lacks the function `name` at `ordinal`.
std::string MissingFunctionMessage(const std::string& path, const std::string& name,
                                   uint32_t ordinal);
