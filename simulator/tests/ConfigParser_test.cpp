/*
 * Tests the configuration path end to end. ParseConfigText turns "key = value" text into a
 * SimConfig or into an error giving file, line and reason. ResolveBeside places a path relative to
 * the configuration's folder. LoadConfigFile also reads the replay log that the configuration
 * names, and LoadSimulatorConfig picks which file to read. Good cases are checked with a predicate
 * over the result, while bad cases compare the exact line and reason. The ConfigFiles fixture
 * writes real files to the test framework's temporary folder and removes them afterwards.
 */
#include "simulator/core/ConfigParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "simulator/core/ConfigLoader.h"

namespace zarnsim {
namespace {

struct GoodConfigCase {
    const char* text;
    // Returns true when the parsed configuration shows what the text set.
    std::function<bool(const SimConfig&)> holds;
};

TEST(ConfigParser, GoodLines) {
    // Empty text yields the defaults: 500000 bit/s, 3 units, socketcand off with bus "zarn0", no
    // remote and remote bus "can0". Comments start with '#' or ';', blank lines and spaces around
    // keys are ignored, and numbers may carry a 0x prefix ("0x10" gives 16). Switches accept yes,
    // 1 or off. With "units = 2" a unit3 key is still accepted and the unit list has 2 entries.
    // CRLF line ends parse.
    const GoodConfigCase cases[] = {
        {"", [](const SimConfig& c) { return c.busBitRate == 500000 && c.units.size() == 3; }},
        {"# comment\n; comment\n\n  bus_bitrate = 250000  \n",
         [](const SimConfig& c) { return c.busBitRate == 250000; }},
        {"seed=0x10", [](const SimConfig& c) { return c.seed == 16; }},
        {"open_status = -3", [](const SimConfig& c) { return c.openStatus == -3; }},
        {"fail_get_online_data_every = 5",
         [](const SimConfig& c) { return c.failGetOnlineDataEvery == 5; }},
        {"fail_define_request = yes\nfail_define_request_data = 1",
         [](const SimConfig& c) { return c.failDefineRequest && c.failDefineRequestData; }},
        {"virtual_nodes = off", [](const SimConfig& c) { return !c.virtualNodes; }},
        {"unit1_faults = 0301, 0420 C073",
         [](const SimConfig& c) {
             // Fault codes are hex and may be separated by commas, spaces or both: "0301" is
             // 0x0301.
             return c.units[0].faultCodes == std::vector<uint16_t>{0x0301, 0x0420, 0xC073};
         }},
        {"unit2_faults =", [](const SimConfig& c) { return c.units[1].faultCodes.empty(); }},
        {"unit3_id = 7E8", [](const SimConfig& c) { return c.units[2].responseId == 0x7E8; }},
        {"units = 2\nunit3_faults = 1", [](const SimConfig& c) { return c.units.size() == 2; }},
        {"replay = logs/a.log\r\nreplay_loop = 1\r\n",
         [](const SimConfig& c) {
             return c.replay && c.replayLoop && c.replayPath == "logs/a.log";
         }},
        {"", [](const SimConfig& c) { return !c.socketcand && c.socketcandBus == "zarn0"; }},
        {"socketcand = 127.0.0.1:29536\nsocketcand_bus = vcan_1.x",
         [](const SimConfig& c) {
             return c.socketcand && c.socketcandAddress == "127.0.0.1" &&
                    c.socketcandPort == 29536 && c.socketcandBus == "vcan_1.x";
         }},
        {"", [](const SimConfig& c) { return !c.remote && c.remoteBus == "can0"; }},
        {"socketcand_remote = 192.168.1.20:29536",
         [](const SimConfig& c) {
             return c.remote && c.remoteHost == "192.168.1.20" && c.remotePort == 29536 &&
                    c.remoteBus == "can0";
         }},
        {"socketcand_remote = raspberrypi.local:29536\nsocketcand_remote_bus = zarn0\n"
         "virtual_nodes = 0\nunit1_id = 7E8\nopen_status = 3\nsocketcand = 127.0.0.1:29537",
         [](const SimConfig& c) {
             // Keys that do not describe the simulated bus, such as unit1_id, open_status and
             // socketcand, may sit beside socketcand_remote.
             return c.remote && c.remoteHost == "raspberrypi.local" && c.remoteBus == "zarn0" &&
                    c.units[0].responseId == 0x7E8 && c.openStatus == 3 && c.socketcand;
         }},
    };
    // Every text is parsed under the name "sim.ini", which the errors below must repeat.
    for (const GoodConfigCase& c : cases) {
        const ConfigLoad load = ParseConfigText(c.text, "sim.ini");
        ASSERT_TRUE(load.config) << c.text << ": " << FormatConfigError(load.error);
        EXPECT_TRUE(c.holds(*load.config)) << c.text;
    }
}

struct BadConfigCase {
    const char* text;
    // 1-based, and blank lines count.
    size_t line;
    const char* reason;
};

TEST(ConfigParser, BadLinesNameTheirLineAndReason) {
    const BadConfigCase cases[] = {
        {"bus_bitrate", 1, "expected 'key = value'"},
        {"\n\nbitrate = 1", 3, "unknown key 'bitrate'"},
        {"bus_bitrate = fast", 1, "bus_bitrate: not a number"},
        {"bus_bitrate = 2000000", 1, "bus_bitrate: 2000000 is out of range 5000 to 1000000"},
        {"seed = 1\nseed = 2", 2, "key 'seed' given twice"},
        {"virtual_nodes = maybe", 1, "virtual_nodes: expected 0 or 1 (no/yes, off/on)"},
        {"unit1_faults = 0301, 12345", 1,
         "unit1_faults: fault code '12345' is not 1 to 4 hex digits"},
        {"unit2_id = 800", 1, "unit2_id: 2048 is out of range 0 to 2047"},
        {"units = 4", 1, "units: expected 0 to 3"},
        {"replay =", 1, "replay: no file name"},
        {"\nsocketcand = localhost:29536", 2,
         "socketcand: expected ADDRESS:PORT, an IPv4 address and a port 1 to 65535"},
        {"socketcand = 127.0.0.1", 1,
         "socketcand: expected ADDRESS:PORT, an IPv4 address and a port 1 to 65535"},
        {"socketcand = 127.0.0.256:1", 1,
         "socketcand: expected ADDRESS:PORT, an IPv4 address and a port 1 to 65535"},
        {"socketcand = 127.0.0.1:0", 1,
         "socketcand: expected ADDRESS:PORT, an IPv4 address and a port 1 to 65535"},
        {"socketcand = 127.0.0.1:65536", 1,
         "socketcand: expected ADDRESS:PORT, an IPv4 address and a port 1 to 65535"},
        {"socketcand = 127.0.1:80", 1,
         "socketcand: expected ADDRESS:PORT, an IPv4 address and a port 1 to 65535"},
        {"socketcand_bus = can 0", 1,
         "socketcand_bus: expected 1 to 15 letters, digits, '_', '-' or '.'"},
        {"socketcand_bus = a_name_of_16_chr", 1,
         "socketcand_bus: expected 1 to 15 letters, digits, '_', '-' or '.'"},
        {"socketcand_remote = pi..local:29536", 1,
         "socketcand_remote: expected HOST:PORT, an IPv4 address or a host name and a port 1 to "
         "65535"},
        {"socketcand_remote = pi_4:29536", 1,
         "socketcand_remote: expected HOST:PORT, an IPv4 address or a host name and a port 1 to "
         "65535"},
        {"socketcand_remote = :29536", 1,
         "socketcand_remote: expected HOST:PORT, an IPv4 address or a host name and a port 1 to "
         "65535"},
        {"socketcand_remote = pi:0", 1,
         "socketcand_remote: expected HOST:PORT, an IPv4 address or a host name and a port 1 to "
         "65535"},
        {"socketcand_remote_bus = can 0", 1,
         "socketcand_remote_bus: expected 1 to 15 letters, digits, '_', '-' or '.'"},
        {"socketcand_remote = pi:29536\n\nreplay = a.log", 3,
         "replay: describes the simulated bus, which socketcand_remote replaces with the remote "
         "one"},
        {"replay_loop = 0\nsocketcand_remote = pi:29536", 1,
         "replay_loop: describes the simulated bus, which socketcand_remote replaces with the "
         "remote one"},
        {"socketcand_remote = pi:29536\nvirtual_nodes = 1", 2,
         "virtual_nodes: describes the simulated bus, which socketcand_remote replaces with the "
         "remote one"},
        {"socketcand_remote = pi:29536\nunit3_faults = 0301\nreplay = a.log", 2,
         "unit3_faults: describes the simulated bus, which socketcand_remote replaces with the "
         "remote one"},
    };
    for (const BadConfigCase& c : cases) {
        const ConfigLoad load = ParseConfigText(c.text, "sim.ini");
        ASSERT_FALSE(load.config) << c.text;
        EXPECT_EQ(load.error.file, "sim.ini");
        EXPECT_EQ(load.error.line, c.line) << c.text;
        EXPECT_EQ(load.error.reason, c.reason) << c.text;
    }
}

// A relative path joins the configuration's folder using that path's own separator style. A path
// starting with '/' or a drive letter is kept as it is, and a configuration with no folder leaves
// the path unchanged.
TEST(ConfigLoader, ResolvesPathsBesideTheConfiguration) {
    struct Case {
        const char* config;
        const char* path;
        const char* resolved;
    };
    const Case cases[] = {
        {"C:\\Demo\\ZARNAPI.ini", "logs\\a.log", "C:\\Demo\\logs\\a.log"},
        {"/tmp/sim/ZARNAPI.ini", "a.log", "/tmp/sim/a.log"},
        {"/tmp/sim/ZARNAPI.ini", "/var/a.log", "/var/a.log"},
        {"C:\\Demo\\ZARNAPI.ini", "D:\\a.log", "D:\\a.log"},
        {"ZARNAPI.ini", "a.log", "a.log"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveBeside(c.config, c.path), c.resolved);
    }
}

class ConfigFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // A trailing '/' is added so that file names can be appended directly.
        m_folder = ::testing::TempDir();
        if (!m_folder.empty() && m_folder.back() != '/') {
            m_folder += '/';
        }
    }
    // Binary mode writes the text's "\n" unchanged, and every path is recorded so that TearDown
    // can delete it.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = m_folder + name;
        std::ofstream(path, std::ios::binary) << text;
        m_written.push_back(path);
        return path;
    }
    void TearDown() override {
        for (const std::string& path : m_written) {
            std::remove(path.c_str());
        }
    }
    std::string m_folder;
    std::vector<std::string> m_written;
};

// The log is found beside sim_test.ini, and its blank line is skipped. The second frame's offset
// is 100.25 - 100.0 s = 250,000,000 ns, and its 8-digit identifier makes it Extended.
TEST_F(ConfigFiles, ReplayLogIsLoadedRelativeToTheConfiguration) {
    Write("sim_test_drive.log", "(100.000000) can0 10A#01\n\n(100.250000) can0 18FEF100#0203\n");
    const std::string config = Write("sim_test.ini", "replay = sim_test_drive.log\n");
    const ConfigLoad load = LoadConfigFile(config);
    ASSERT_TRUE(load.config) << FormatConfigError(load.error);
    ASSERT_EQ(load.config->replayFrames.size(), 2u);
    EXPECT_EQ(load.config->replayFrames[1].offsetNs, 250000000u);
    EXPECT_EQ(load.config->replayFrames[1].frame.format, IdentifierFormat::Extended);
    EXPECT_EQ(load.config->replaySpanNs, 250000000u);
}

// The error names the log file, not the configuration, and gives the line within the log.
TEST_F(ConfigFiles, BadLogLineNamesTheLogFileAndLine) {
    Write("sim_test_bad.log", "(1.0) can0 10A#01\n(1.1) can0 12#00\n");
    const std::string config = Write("sim_test2.ini", "replay = sim_test_bad.log\n");
    const ConfigLoad load = LoadConfigFile(config);
    ASSERT_FALSE(load.config);
    EXPECT_EQ(load.error.file, m_folder + "sim_test_bad.log");
    EXPECT_EQ(load.error.line, 2u);
    EXPECT_EQ(FormatConfigError(load.error),
              m_folder + "sim_test_bad.log(2): identifier is not 3 or 8 hex digits");
}

// 1.0 follows 2.0, and since the latest time is still 2.0 the frame plays at offset 0. A log of
// only blank lines fails because it holds no frame.
TEST_F(ConfigFiles, LogTimeRunningBackwardsIsNoDelayAndNoted) {
    const ConfigLoad load =
        ParseCandumpLog("(2.0) can0 10A#01\n(1.0) can0 10A#01\n", "x.log", SimConfig{});
    ASSERT_TRUE(load.config) << FormatConfigError(load.error);
    ASSERT_EQ(load.config->replayFrames.size(), 2u);
    EXPECT_EQ(load.config->replayFrames[1].offsetNs, 0u);
    ASSERT_EQ(load.config->replayNotes.size(), 1u);
    EXPECT_EQ(load.config->replayNotes[0].line, 2u);
    EXPECT_FALSE(ParseCandumpLog("\n\n", "x.log", SimConfig{}).config);
}

TEST_F(ConfigFiles, LogNotesNameTheLogFile) {
    Write("sim_test_car.log", "(1.0) can0 10A#01\n(1.1) can0 7DF#R\n(1.2) can0 10A#02\n(1.3) ca");
    const std::string config = Write("sim_test4.ini", "replay = sim_test_car.log\n");
    const ConfigLoad load = LoadConfigFile(config);
    ASSERT_TRUE(load.config) << FormatConfigError(load.error);
    ASSERT_EQ(load.config->replayNotes.size(), 2u);
    EXPECT_EQ(FormatReplayNote(load.config->replayNotes[0]),
              m_folder +
                  "sim_test_car.log(2): remote frame skipped, the online data records have no "
                  "remote bit (1 in all)");
    EXPECT_EQ(FormatReplayNote(load.config->replayNotes[1]),
              m_folder + "sim_test_car.log(4): last line cut short (no frame \"identifier#data\" "
                         "after the interface name), ignored");
}

// The first argument is the path taken from the environment, and the second is the file beside the
// library, with "" meaning none. A missing file from the environment is an error, while a missing
// file beside the library falls back to the defaults.
TEST_F(ConfigFiles, WhichFileIsRead) {
    const std::string good = Write("sim_test3.ini", "bus_bitrate = 125000\n");
    // Named by the environment: must exist.
    EXPECT_EQ(LoadSimulatorConfig(good, "").config->busBitRate, 125000u);
    EXPECT_FALSE(LoadSimulatorConfig(m_folder + "missing.ini", "").config);
    // Beside the library: optional.
    EXPECT_EQ(LoadSimulatorConfig("", m_folder + "missing.ini").config->busBitRate, 500000u);
    EXPECT_EQ(LoadSimulatorConfig("", good).config->busBitRate, 125000u);
}

} // namespace
} // namespace zarnsim
