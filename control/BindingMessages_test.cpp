/*
 * Checks each message builder against the full text it must produce for a fixed folder, so any
 * change of wording, spacing or backslashes fails a comparison. One table of machine, own machine
 * and error triples drives all load-failure cases. It covers mismatch, foreign processor,
 * non-image, the two named errors, any other error and an unreadable header.
 */
#include "control/BindingMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The literals escape each backslash, and the message must join the folders without adding or
// dropping one.
TEST(BindingMessagesTest, NotFoundNamesBothFoldersSearched) {
    EXPECT_EQ(NotFoundMessage("C:\\Demo", "C:\\Windows\\system32"),
              "ZARNAPI.dll was found neither in the program's folder C:\\Demo nor in the system "
              "folder C:\\Windows\\system32.");
}

TEST(BindingMessagesTest, MissingFileNamesThePath) {
    EXPECT_EQ(MissingFileMessage("C:\\Demo\\ZARNAPI.dll"),
              "The interface library C:\\Demo\\ZARNAPI.dll is missing.");
}

TEST(BindingMessagesTest, LoadFailureSaysWhyTheFileFoundCannotBeUsed) {
    struct Case {
        std::optional<ImageMachine> machine;
        ImageMachine own;
        uint32_t error;
        std::string message;
    };
    // The first and third rows differ only in the error (193 against 126) and expect the same
    // text, so a machine mismatch outranks the error. The nullopt rows show that an unreadable
    // header still gets the error-specific text for 126.
    const Case kCases[] = {
        {ImageMachine::I386, ImageMachine::Amd64, 193,
         "ZARNAPI.dll in C:\\Demo is a 32-bit library; use the 32-bit ZarnAPI Demo."},
        {ImageMachine::Amd64, ImageMachine::I386, 193,
         "ZARNAPI.dll in C:\\Demo is a 64-bit library; use the 64-bit ZarnAPI Demo."},
        // The bitness is what stops the load, whatever error the system gives.
        {ImageMachine::I386, ImageMachine::Amd64, 126,
         "ZARNAPI.dll in C:\\Demo is a 32-bit library; use the 32-bit ZarnAPI Demo."},
        {ImageMachine::Other, ImageMachine::Amd64, 193,
         "ZARNAPI.dll in C:\\Demo is built for another kind of processor."},
        {ImageMachine::NotAnImage, ImageMachine::I386, 193,
         "ZARNAPI.dll in C:\\Demo is not a Windows library."},
        {ImageMachine::Amd64, ImageMachine::Amd64, 126,
         "The interface library C:\\Demo\\ZARNAPI.dll was found, but a library it needs is "
         "missing."},
        {ImageMachine::I386, ImageMachine::I386, 126,
         "The interface library C:\\Demo\\ZARNAPI.dll was found, but a library it needs is "
         "missing."},
        {ImageMachine::Amd64, ImageMachine::Amd64, 127,
         "The interface library C:\\Demo\\ZARNAPI.dll was found, but a library it needs lacks a "
         "function it uses."},
        {ImageMachine::Amd64, ImageMachine::Amd64, 1114,
         "The interface library C:\\Demo\\ZARNAPI.dll could not be loaded (error 1114)."},
        // An unreadable file: only the error is known.
        {std::nullopt, ImageMachine::Amd64, 5,
         "The interface library C:\\Demo\\ZARNAPI.dll could not be loaded (error 5)."},
        {std::nullopt, ImageMachine::Amd64, 126,
         "The interface library C:\\Demo\\ZARNAPI.dll was found, but a library it needs is "
         "missing."},
    };
    // The rows carry no index, so the expected message is streamed to name the row that failed.
    for (const Case& c : kCases) {
        EXPECT_EQ(LoadFailureMessage("C:\\Demo", c.machine, c.own, c.error), c.message)
            << c.message;
    }
}

TEST(BindingMessagesTest, MissingFunctionNamesFunctionAndOrdinal) {
    // The path is passed whole, so a library in the system folder is named with that folder.
    EXPECT_EQ(MissingFunctionMessage("C:\\Windows\\system32\\ZARNAPI.dll", "ZARNDLL_Open", 89),
              "The interface library C:\\Windows\\system32\\ZARNAPI.dll has no function "
              "ZARNDLL_Open (ordinal 89).");
}

} // namespace
