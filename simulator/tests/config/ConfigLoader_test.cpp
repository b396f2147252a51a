// The configuration files: which one is read, the replay log found beside it
// and its faults and notes named by the log's file and line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "simulator/config/ConfigLoader.h"

namespace zarnsim {
namespace {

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
        m_folder = ::testing::TempDir();
        if (!m_folder.empty() && m_folder.back() != '/') {
            m_folder += '/';
        }
    }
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
