/*
 * Builds the texts that explain why the interface library could not be bound, one function per
 * cause. Each one joins fixed phrases with the folders, paths, error numbers and function names it
 * is given. The functions keep no state and can be called in any order. LoadFailureMessage chooses
 * its wording from the image's machine first and from the load error only after that.
 */
#include "control/BindingMessages.h"

const char kZarnApiFileName[] = "ZARNAPI.dll";

namespace {

std::string InterfaceLibrary(const std::string& path) {
    return "The interface library " + path;
}

// "32-bit" or "64-bit" for the two machines a build of the demo exists for.
const char* Bitness(ImageMachine machine) {
    return machine == ImageMachine::I386 ? "32-bit" : "64-bit";
}

} // namespace

std::string NotFoundMessage(const std::string& programFolder, const std::string& systemFolder) {
    return std::string(kZarnApiFileName) + " was found neither in the program's folder " +
           programFolder + " nor in the system folder " + systemFolder + ".";
}

std::string MissingFileMessage(const std::string& path) {
    return InterfaceLibrary(path) + " is missing.";
}

std::string LoadFailureMessage(const std::string& folder, std::optional<ImageMachine> machine,
                               ImageMachine ownMachine, uint32_t error) {
    const std::string inFolder = std::string(kZarnApiFileName) + " in " + folder;
    // NotAnImage and Other are handled before the bitness branch, because Bitness would call any
    // value other than I386 "64-bit".
    if (machine == ImageMachine::NotAnImage)
        return inFolder + " is not a Windows library.";
    if (machine == ImageMachine::Other)
        return inFolder + " is built for another kind of processor.";
    // An empty machine compares unequal to every enumerator, so an unreadable file falls through
    // to the error checks. I386 against an own Amd64 gives "is a 32-bit library" even with error
    // 126.
    if (machine.has_value() && *machine != ownMachine) {
        const std::string bitness = Bitness(*machine);
        return inFolder + " is a " + bitness + " library; use the " + bitness + " ZarnAPI Demo.";
    }
    const std::string library = InterfaceLibrary(folder + "\\" + kZarnApiFileName);
    if (error == kErrorModuleNotFound)
        return library + " was found, but a library it needs is missing.";
    if (error == kErrorProcedureNotFound)
        return library + " was found, but a library it needs lacks a function it uses.";
    return library + " could not be loaded (error " + std::to_string(error) + ").";
}

std::string MissingFunctionMessage(const std::string& path, const std::string& name,
                                   uint32_t ordinal) {
    return InterfaceLibrary(path) + " has no function " + name + " (ordinal " +
           std::to_string(ordinal) + ").";
}
