// ZARNAPI.dll unloaded while open: FreeLibrary returns at once and leaves the
// library loaded and open (its threads each hold a reference to it), served
// and joined, until a later load's ZARNDLL_Close ends its threads and lets
// it go; loaded once more it opens on the same port and joins the same server.
// A library that waited for its threads while being unloaded would hang here.
#include <winsock2.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "LoadedLibrary.h"
#include "SimDllTestSupport.h"
#include "simulator/tests/support/LoopbackServer.h"
#include "simulator/tests/support/RealTime.h"

namespace simdll {
namespace {

using zarnsim::test::Eventually;

TEST(SimDllUnload, FreeLibraryWhileOpenReturnsAtOnceAndCloseFromALaterLoadEndsIt) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    const std::string dll = ProgramFolder() + "ZARNAPI.dll";
    // The server joined: each connection handshakes and is served until the
    // library closes it.
    zarnsim::test::ScriptedServer server([](zarnsim::test::ScriptedConnection& c, int) {
        if (c.Handshake()) {
            while (c.Listen(100)) {
            }
        }
    });
    const uint16_t port = FreeLoopbackPort();
    const std::string config = ProgramFolder() + "unload_test.ini";
    {
        std::ofstream(config) << "socketcand = 127.0.0.1:" << port
                              << "\nsocketcand_remote = 127.0.0.1:" << server.Port()
                              << "\nvirtual_nodes = 0\n";
    }
    SetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", config.c_str());
    for (int round = 0; round < 3; ++round) {
        LoadedLibrary first(dll);
        ASSERT_TRUE(first.Loaded()) << "round " << round;
        int32_t handle = 0;
        ASSERT_EQ(first.Init("ZARN32.DLL"), 0) << "round " << round;
        ASSERT_EQ(first.Open(5, 0, 0, 0, &handle), 0) << "round " << round;
        zarnsim::test::ToolClient tool(port);
        ASSERT_TRUE(tool.Connected()) << "round " << round;
        tool.Send("< open zarn0 >< rawmode >");
        ASSERT_TRUE(Eventually([&] { return tool.Text() == "< hi >< ok >< ok >"; }))
            << "round " << round << ": " << tool.Text();

        const ULONGLONG freeStart = GetTickCount64();
        first.Free();
        EXPECT_LT(GetTickCount64() - freeStart, 1000u) << "round " << round;
        EXPECT_NE(GetModuleHandleA("ZARNAPI.dll"), nullptr)
            << "round " << round << ": left loaded while open";
        tool.Text();
        EXPECT_FALSE(tool.Closed()) << "round " << round << ": still serving";

        LoadedLibrary again(dll);
        ASSERT_TRUE(again.Loaded());
        EXPECT_EQ(again.Close(), 0) << "round " << round << ": the same library, open";
        EXPECT_TRUE(Eventually([&] {
            tool.Text();
            return tool.Closed();
        })) << "round "
            << round << ": Close ends the server";
        EXPECT_EQ(again.Deinit(), 0);
        again.Free();
        EXPECT_EQ(GetModuleHandleA("ZARNAPI.dll"), nullptr) << "round " << round << ": unloaded";
    }
    SetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", nullptr);
    DeleteFileA(config.c_str());
    WSACleanup();
}

} // namespace
} // namespace simdll
