// Shared by the DLL tests: binding ZARNAPI.dll from beside the test program,
// bringing it into a phase, its configuration file, fetching a buffer read
// back by the demo's reader, counting the threads the library leaves, and a free loopback port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "control/ZarnApiLoader.h"
#include "monitor/OnlineDataReader.h"
#include "simulator/library/SimStatus.h"

namespace simdll {

enum class Phase { Uninitialised, Initialised, Opened, Online };

// Binds the DLL once per test program, and before every test walks it back to
// uninitialised with no buffer held and the configuration named by
// ZARNAPI_SIM_CONFIG emptied.
class SimDllTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Init, Open and the demo's download (observed 10A, 200, 300 at rows 0-2).
    void BringTo(Phase phase, uint32_t bitTimingWord = 0x49C0);
    // Writes the configuration text to a file of its own and names it in the
    // environment, as a user would.
    void UseConfig(const std::string& text);
    std::string TempFile(const std::string& name) const;

    struct Fetched {
        zarnsim::SimStatus status;
        uint16_t blockCount;
        OnlineData data;
    };
    // GetOnlineData, the buffer read back with the demo's reader, then released.
    Fetched Fetch();
};

zarnsim::SimStatus AsStatus(ZARN_STATUS status);

// The threads this process has now.
size_t ThreadsOfThisProcess();

// A loopback port that no socket holds now (Winsock started by the caller).
uint16_t FreeLoopbackPort();

} // namespace simdll
