#include "SimDllTestSupport.h"

#include <winsock2.h>

#include <windows.h>

#include <tlhelp32.h>

#include <fstream>

#include "control/SettingsDownload.h"
#include "zarnapi/ZarnApiCalls.h"

namespace simdll {

zarnsim::SimStatus AsStatus(ZARN_STATUS status) {
    return static_cast<zarnsim::SimStatus>(status);
}

uint16_t FreeLoopbackPort() {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int size = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    closesocket(s);
    return ntohs(address.sin_port);
}

size_t ThreadsOfThisProcess() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    size_t count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    CloseHandle(snapshot);
    return count;
}

void SimDllTest::SetUp() {
    std::string problem;
    ASSERT_TRUE(BindZarnApi(problem)) << problem;
    SetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", nullptr);
    ZARNDLL_ReleaseOnlineData();
    ZARNDLL_GoOffline(0);
    ZARNDLL_Close();
    ZARNDLL_Deinit();
}

void SimDllTest::TearDown() {
    SetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", nullptr);
}

std::string SimDllTest::TempFile(const std::string& name) const {
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    return std::string(folder, length) + name;
}

void SimDllTest::UseConfig(const std::string& text) {
    const std::string path = TempFile("zarnapi_sim_test.ini");
    std::ofstream(path, std::ios::binary) << text;
    SetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", path.c_str());
}

void SimDllTest::BringTo(Phase phase, uint32_t bitTimingWord) {
    if (phase == Phase::Uninitialised) {
        return;
    }
    ASSERT_EQ(ZARNDLL_Init("ZARN32.DLL"), 0);
    if (phase == Phase::Initialised) {
        return;
    }
    int32_t handle = 0;
    ASSERT_EQ(ZARNDLL_Open(5, 0, 0, 0, &handle), 0);
    ExportedZarnApiCalls<ZARN_STATUS> library;
    DownloadSettings(library, {3, bitTimingWord}, {0x10A, 0x200, 0x300});
    if (phase == Phase::Online) {
        ASSERT_EQ(ZARNDLL_GoOnline(), 0);
    }
}

SimDllTest::Fetched SimDllTest::Fetch() {
    const uint8_t* buffer = nullptr;
    uint16_t count = 0;
    Fetched fetched{};
    fetched.status = AsStatus(ZARNDLL_GetOnlineData(&buffer, &count));
    fetched.blockCount = count;
    if (fetched.status == zarnsim::SimStatus::Ok) {
        fetched.data = ReadOnlineData(buffer, kMaxOnlineDataBytes, count);
    }
    ZARNDLL_ReleaseOnlineData();
    return fetched;
}

} // namespace simdll
