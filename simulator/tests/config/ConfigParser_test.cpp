// The configuration text: good lines and what each fills in, bad lines with
// their line and reason.
#include <gtest/gtest.h>

#include "simulator/config/ConfigParser.h"

namespace zarnsim {
namespace {

struct GoodConfigCase {
    const char* text;
    std::function<bool(const SimConfig&)> holds;
};

TEST(ConfigParser, GoodLines) {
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
             return c.units[0].faultCodes == std::vector<uint16_t>{0x0301, 0x0420, 0xC073};
         }},
        {"unit2_faults =", [](const SimConfig& c) { return c.units[1].faultCodes.empty(); }},
        {"unit3_id = 7F0", [](const SimConfig& c) { return c.units[2].responseId == 0x7F0; }},
        {"units = 2\nunit3_faults = 1", [](const SimConfig& c) { return c.units.size() == 2; }},
        // What the units tell a diagnostic tester.
        {"",
         [](const SimConfig& c) {
             return c.units[0].udsRequestId == 0x7E0 && c.units[0].udsResponseId == 0x7E8 &&
                    c.units[2].udsRequestId == 0x7E2 && c.units[2].udsResponseId == 0x7EA &&
                    c.udsFunctionalId == 0x7DF && c.vin == "ZARNAPI0SIM000001" &&
                    c.isoTpBlockSize == 0 && c.isoTpStMinMs == 0 && c.isoTpPadding == 0xCC &&
                    c.units[1].responsePendingMs == 0;
         }},
        {"unit1_uds = 7A0 / 0x7A8\nuds_functional = 7DE\nunit1_id = 7E8",
         [](const SimConfig& c) {
             return c.units[0].udsRequestId == 0x7A0 && c.units[0].udsResponseId == 0x7A8 &&
                    c.udsFunctionalId == 0x7DE && c.units[0].responseId == 0x7E8;
         }},
        {"vin = 1HGCM82633A 00001",
         [](const SimConfig& c) { return c.vin == "1HGCM82633A 00001"; }},
        {"isotp_block_size = 8\nisotp_stmin_ms = 0x7F\nisotp_padding = 00",
         [](const SimConfig& c) {
             return c.isoTpBlockSize == 8 && c.isoTpStMinMs == 127 && c.isoTpPadding == 0x00;
         }},
        {"isotp_padding = none", [](const SimConfig& c) { return !c.isoTpPadding; }},
        {"unit2_response_pending_ms = 30000",
         [](const SimConfig& c) { return c.units[1].responsePendingMs == 30000; }},
        // A unit left out leaves its identifiers free.
        {"units = 1\nunit2_id = 7E8", [](const SimConfig& c) { return c.units.size() == 1; }},
        {"units = 0", [](const SimConfig& c) { return c.units.empty(); }},
        {"replay = logs/a.log\r\nreplay_loop = 1\r\n",
         [](const SimConfig& c) {
             return c.replay && c.replayLoop && c.replayPath == "logs/a.log";
         }},
        {"", [](const SimConfig& c) { return !c.toolsServer && c.toolsBusName == "zarn0"; }},
        {"socketcand = 127.0.0.1:29536\nsocketcand_bus = vcan_1.x",
         [](const SimConfig& c) {
             return c.toolsServer && c.toolsServer->host == "127.0.0.1" &&
                    c.toolsServer->port == 29536 && c.toolsBusName == "vcan_1.x";
         }},
        {"", [](const SimConfig& c) { return !c.joinedServer && c.joinedBusName == "can0"; }},
        {"socketcand_remote = 192.168.1.20:29536",
         [](const SimConfig& c) {
             return c.joinedServer && c.joinedServer->host == "192.168.1.20" &&
                    c.joinedServer->port == 29536 && c.joinedBusName == "can0";
         }},
        {"slcan = COM5",
         [](const SimConfig& c) {
             return c.slcanPort == "COM5" && c.slcanBaud == 115200 && !c.slcanListenOnly &&
                    !c.joinedServer;
         }},
        {"slcan = com12\nslcan_baud = 9600\nslcan_listen_only = 1\nbus_bitrate = 250000\n"
         "virtual_nodes = 0\nunit1_id = 7E8\nsocketcand = 127.0.0.1:29536",
         [](const SimConfig& c) {
             return c.slcanPort == "com12" && c.slcanBaud == 9600 && c.slcanListenOnly &&
                    c.busBitRate == 250000 && c.units[0].responseId == 0x7E8 && c.toolsServer;
         }},
        // Rates of some family only: CANable 1.x's 750 kbit/s, 83.3 kbit/s as
        // python-can writes it; each checked against the adapter at Open.
        {"slcan = COM5\nbus_bitrate = 750000",
         [](const SimConfig& c) { return c.busBitRate == 750000; }},
        {"slcan = COM5\nbus_bitrate = 83333",
         [](const SimConfig& c) { return c.busBitRate == 83333; }},
        {"slcan = COM5\nbus_bitrate = 83300",
         [](const SimConfig& c) { return c.busBitRate == 83300; }},
        {"socketcand_remote = raspberrypi.local:29536\nsocketcand_remote_bus = zarn0\n"
         "virtual_nodes = 0\nunit1_id = 7E8\nopen_status = 3\nsocketcand = 127.0.0.1:29537",
         [](const SimConfig& c) {
             return c.joinedServer && c.joinedServer->host == "raspberrypi.local" &&
                    c.joinedBusName == "zarn0" && c.units[0].responseId == 0x7E8 &&
                    c.openStatus == 3 && c.toolsServer;
         }},
    };
    for (const GoodConfigCase& c : cases) {
        const ConfigLoad load = ParseConfigText(c.text, "sim.ini");
        ASSERT_TRUE(load.config) << c.text << ": " << FormatConfigError(load.error);
        EXPECT_TRUE(c.holds(*load.config)) << c.text;
    }
}

struct BadConfigCase {
    const char* text;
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
        {"slcan = COM0", 1, "slcan: expected a COM port, COM1 to COM9999"},
        {"slcan = /dev/ttyACM0", 1, "slcan: expected a COM port, COM1 to COM9999"},
        {"slcan_baud = 100", 1, "slcan_baud: 100 is out of range 1200 to 4000000"},
        {"slcan = COM5\nbus_bitrate = 300000", 2,
         "bus_bitrate: an slcan adapter runs at 5000, 10000, 20000, 33333, 50000, 62500, 75000, "
         "83333, 100000, 125000, 250000, 500000, 750000, 800000 or 1000000 bit/s, not 300000"},
        {"slcan = COM5\nvirtual_nodes = 0\nreplay = a.log", 3,
         "replay: describes the simulated bus, which slcan replaces with the adapter's"},
        {"unit1_uds = 7E0", 1, "unit1_uds: expected REQUEST/ANSWER, two hex identifiers 0 to 7FF"},
        {"unit1_uds = 7E0/800", 1,
         "unit1_uds: expected REQUEST/ANSWER, two hex identifiers 0 to 7FF"},
        {"unit2_uds = 7E1/7E1", 1, "unit2_uds: the request and answer identifiers are the same"},
        {"vin = SHORT", 1, "vin: expected 17 printable ASCII characters"},
        {"vin = ABCDEFGHIJKLMNO\x01P", 1, "vin: expected 17 printable ASCII characters"},
        {"vin = ABCDEFGHIJKLMNOPQR", 1, "vin: expected 17 printable ASCII characters"},
        {"isotp_block_size = 256", 1, "isotp_block_size: 256 is out of range 0 to 255"},
        {"isotp_stmin_ms = 128", 1, "isotp_stmin_ms: 128 is out of range 0 to 127"},
        {"isotp_padding = 100", 1, "isotp_padding: expected a hex byte (00 to FF) or none"},
        {"isotp_padding = off", 1, "isotp_padding: expected a hex byte (00 to FF) or none"},
        {"unit3_response_pending_ms = 30001", 1,
         "unit3_response_pending_ms: 30001 is out of range 0 to 30000"},
        {"uds_functional = 800", 1, "uds_functional: 2048 is out of range 0 to 2047"},
        // Colliding identifiers: the key given last is named.
        {"unit3_id = 7E8", 1, "unit3_id: 7E8 is also unit1_uds's answer identifier"},
        {"unit2_uds = 7E0/7F0", 1, "unit2_uds: 7E0 is also unit1_uds's request identifier"},
        {"uds_functional = 7E9", 1, "uds_functional: 7E9 is also unit2_uds's answer identifier"},
        {"unit1_uds = 7DF/7A8", 1, "unit1_uds: 7DF is also uds_functional"},
        {"unit1_uds = 541/7A8", 1, "unit1_uds: 541 is also unit1_id"},
        {"unit2_id = 7A8\n\nunit1_uds = 7A0/7A8", 3, "unit1_uds: 7A8 is also unit2_id"},
        {"unit1_uds = 7A0/7A8\nunit2_id = 7A8", 2,
         "unit2_id: 7A8 is also unit1_uds's answer identifier"},
        // The units' diagnostic keys describe the simulated bus.
        {"socketcand_remote = pi:29536\nvin = ABCDEFGHIJKLMNOPQ", 2,
         "vin: describes the simulated bus, which socketcand_remote replaces with the remote one"},
        {"slcan = COM5\nisotp_padding = none", 2,
         "isotp_padding: describes the simulated bus, which slcan replaces with the adapter's"},
        {"unit1_uds = 7E0/7E8\nslcan = COM5", 1,
         "unit1_uds: describes the simulated bus, which slcan replaces with the adapter's"},
        {"socketcand_remote = pi:29536\nunit2_response_pending_ms = 0", 2,
         "unit2_response_pending_ms: describes the simulated bus, which socketcand_remote "
         "replaces with the remote one"},
        {"socketcand_remote = pi:29536\nslcan = COM5", 2,
         "socketcand_remote and slcan: the library is on one bus at a time"},
    };
    for (const BadConfigCase& c : cases) {
        const ConfigLoad load = ParseConfigText(c.text, "sim.ini");
        ASSERT_FALSE(load.config) << c.text;
        EXPECT_EQ(load.error.file, "sim.ini");
        EXPECT_EQ(load.error.line, c.line) << c.text;
        EXPECT_EQ(load.error.reason, c.reason) << c.text;
    }
}

} // namespace
} // namespace zarnsim
