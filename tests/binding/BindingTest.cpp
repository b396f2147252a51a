// Binding ZARNAPI.dll by ordinal: from the program's own folder first, never
// the current directory, and a clear account of why a library cannot be
// used. The folder of this test holds the recording library as ZARNAPI.dll;
// partial/ holds one that lacks ZARNDLL_Open; otherbuild/ one of the other build;
// needy/ one whose own dependency is missing; nodll/ none; probe/ holds
// bind_probe.exe and no library. (The system folder, searched after the
// program's, is tested with the real program in DemoProcessTest.cpp.)
#include "control/ZarnApiLoader.h"
#include "tests/support/DemoRemote.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/SystemFolders.h"

namespace {

using zarn_test::OtherBitness;
using zarn_test::SystemFolder;

bool IsFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

struct ProbeRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;
};

// Runs bind_probe.exe from probe/ with `currentFolder` as its current
// directory, and collects its standard output and exit code.
ProbeRun RunBindProbe(const std::string& currentFolder) {
    ProbeRun run;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return run;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    std::string program = ProgramFolder() + "probe\\bind_probe.exe";
    std::string commandLine = "\"" + program + "\"";
    BOOL started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                  nullptr, currentFolder.c_str(), &startup, &process);
    CloseHandle(writeEnd);
    if (started) {
        char chunk[256];
        DWORD read = 0;
        while (ReadFile(readEnd, chunk, sizeof chunk, &read, nullptr) && read > 0)
            run.output.append(chunk, read);
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return run;
}

class BindingTest : public ::testing::Test {
  protected:
    void TearDown() override {
        UnbindZarnApi();
        SetCurrentDirectoryA(ProgramFolder().c_str());
    }
    // The recording library's log of calls; empty when it is not loaded.
    static std::string TakeCallLog() {
        HMODULE library = GetModuleHandleA(kZarnApiFileName);
        if (library == nullptr)
            return "";
        auto take = reinterpret_cast<const char*(__cdecl*)()>(
            reinterpret_cast<void (*)()>(GetProcAddress(library, "StubTakeCallLog")));
        return take != nullptr ? take() : "";
    }
};

TEST_F(BindingTest, BindsTheLibraryBesideTheProgram) {
    std::string problem;
    ASSERT_TRUE(BindZarnApi(problem)) << problem;
    EXPECT_EQ(ZARNDLL_Init("ZARN32.DLL"), 0);
    int32_t handle = 0;
    EXPECT_EQ(ZARNDLL_Open(5, 0, 0, 0, &handle), 0);
    EXPECT_EQ(TakeCallLog(), "ZARNDLL_Init(\"ZARN32.DLL\")\nZARNDLL_Open(5, 0, 0, 0, &0)\n");
}

TEST_F(BindingTest, IgnoresALibraryInTheCurrentDirectory) {
    ASSERT_TRUE(SetCurrentDirectoryA((ProgramFolder() + "partial").c_str()));
    std::string problem;
    ASSERT_TRUE(BindZarnApi(problem)) << problem;
    int32_t handle = 0;
    ZARNDLL_Open(5, 0, 0, 0, &handle);
    EXPECT_EQ(TakeCallLog(), "ZARNDLL_Open(5, 0, 0, 0, &0)\n");
}

// A good library in the current directory, and none beside the program or in
// the system folder: nothing may be bound.
TEST_F(BindingTest, DoesNotLoadALibraryThatIsOnlyInTheCurrentDirectory) {
    ASSERT_TRUE(IsFile(ProgramFolder() + "ZARNAPI.dll"));
    ASSERT_FALSE(IsFile(ProgramFolder() + "probe\\ZARNAPI.dll"));
    ASSERT_FALSE(IsFile(SystemFolder() + "\\ZARNAPI.dll"));
    ProbeRun run = RunBindProbe(ProgramFolder());
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.output, "ZARNAPI.dll was found neither in the program's folder " +
                              ProgramFolder() + "probe nor in the system folder " + SystemFolder() +
                              ".");
}

TEST_F(BindingTest, NamesWhatIsMissingAndBindsNothing) {
    struct Case {
        std::string path;
        std::string problem;
    };
    const Case kCases[] = {
        {ProgramFolder() + "nodll\\ZARNAPI.dll",
         "The interface library " + ProgramFolder() + "nodll\\ZARNAPI.dll is missing."},
        {ProgramFolder() + "partial\\ZARNAPI.dll",
         "The interface library " + ProgramFolder() +
             "partial\\ZARNAPI.dll has no function ZARNDLL_Open (ordinal 89)."},
        {ProgramFolder() + "otherbuild\\ZARNAPI.dll",
         "ZARNAPI.dll in " + ProgramFolder() + "otherbuild is a " + OtherBitness() +
             " library; use the " + OtherBitness() + " ZarnAPI Demo."},
        {ProgramFolder() + "needy\\ZARNAPI.dll", "The interface library " + ProgramFolder() +
                                                     "needy\\ZARNAPI.dll was found, but a library "
                                                     "it needs is missing."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        std::string problem;
        EXPECT_FALSE(BindZarnApiFrom(c.path, problem));
        EXPECT_EQ(problem, c.problem);
        // Nothing is half bound: every function reports that.
        EXPECT_EQ(ZARNDLL_Init("ZARN32.DLL"), kZarnNotBound);
        const uint8_t* buffer = nullptr;
        uint16_t count = 0;
        EXPECT_EQ(ZARNDLL_GetOnlineData(&buffer, &count), kZarnNotBound);
    }
}

TEST_F(BindingTest, UnbindingLeavesEveryFunctionUnbound) {
    std::string problem;
    ASSERT_TRUE(BindZarnApi(problem)) << problem;
    UnbindZarnApi();
    EXPECT_EQ(ZARNDLL_GoOnline(), kZarnNotBound);
    EXPECT_EQ(GetModuleHandleA(kZarnApiFileName), nullptr);
}

} // namespace
