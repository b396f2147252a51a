// The slcan session on each firmware family, as the family's source answers
// (SlcanBench.h): family × case, each row with the commands written and the
// outcome. The open (what is said of the adapter, listening only where it
// holds and refused where it does not, the rates each family has), a status
// sequence with a bus off then quiet, long answers to V, a board deaf while
// it starts, time stamps of 8 digits and characters after a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/tests/slcan/SlcanBench.h"

namespace zarnsim::slcan {
namespace {

using test::Bench;
using test::Firmware;
using test::kMs;

// Runs an slcan session against a simulated adapter for each firmware family, checking every
// command written, every message said, and what follows the open. A Row pairs a Firmware from the
// family functions below with a bit rate and a channel mode. Check builds a Bench and runs it to 4
// s, by which time the open must have ended. If the session opened, Check goes online and replays
// the row's After: an optional frame sent at 4.1 s, adapter bytes read at 4.5 s, then a run on to
// endMs. Writes form one list for the whole run, said lines are the open's plus the later ones,
// and received frames are compared by their stamps in microseconds.
constexpr ChannelMode Normal = ChannelMode::Normal;
constexpr ChannelMode Listen = ChannelMode::ListenOnly;

// The families, each as its source answers (with its usual build).
Firmware Canable1() {
    // A family that answers only V, matching what kCanable1Said reports; its V text is a build
    // followed by a remote.
    Firmware f;
    f.version = "8ca5d39 https://github.com/normaldotcom/canable-fw.git";
    f.answers = false;
    f.closeWhenClosed = "";
    f.sent = "";
    return f;
}
Firmware Canable2(const std::string& version = "b158aa7 github.com/normaldotcom/canable2-fw.git") {
    // Only the V text differs from Canable1, so identification alone tells 1.x from 2.x. The
    // parameter lets a long V text be tried.
    Firmware f = Canable1();
    f.version = version;
    return f;
}
Firmware Vl2k() {
    // VL2K answers v with a details line and refuses N with a BEL. It also answers F and f, the
    // only family here that is given a node-state line.
    Firmware f;
    f.version = "VL2K4";
    f.details = "v: hardware=\"CANable2.0\", software=\"v1.3.1\", "
                "url=\"github.com/Nakakiyo092/canable2-fw.git\"";
    f.serial = "\a";
    f.status = {"F00"};
    f.nodeState = {"f: node_sts=ER_ACTV, last_err_code=NONE, err_cnt_tx_rx=[0x00, 0x00], "
                   "est_bus_load_percent=00"};
    return f;
}
Firmware Usbtin() {
    // V0100 and v0108 together make the build "V0100 v0108" that kUsbtinSaid shows.
    Firmware f;
    f.version = "V0100";
    f.details = "v0108";
    f.serial = "N0A2F";
    f.status = {"F00"};
    return f;
}
Firmware Lawicel() {
    Firmware f;
    f.version = "V1013";
    // v refused with a BEL is what tells this V1013 from the sketch, whose v repeats V1013.
    f.details = "\a";
    f.serial = "NA123";
    f.status = {"F00"};
    return f;
}
// latonita's arduino-canbus-monitor on a board its port resets: deaf 1.8 s,
// then the sketch opens the channel by itself and writes a CR.
Firmware ArduinoSketch() {
    Firmware f;
    f.version = "V1013";
    f.details = "V1013";
    f.serial = "NA123";
    f.rates = "0123456789";
    f.sent = "";
    f.status = {"F00"};
    // Because the channel is already open at the start, the rows that reach the rate write C again
    // after v, before S6 or S9.
    f.openAtStart = true;
    f.deafUntilMs = 1800;
    f.atWake = "\r";
    return f;
}
Firmware Canable25() {
    Firmware f;
    // A V answer of about 180 characters, with TAB-separated fields; the session must take it
    // whole and use its Slcan field as the build.
    f.version = "+Board: MKS Makerbase\tMCU: STM32G431\tDevID: 0x468\tFirmware: 25.10.14\t"
                "Slcan: 105\tClock: 160 MHz\tChannels: 1\tQuartz: Yes\t"
                "Limits: 1,512,1,256,1,32,1,16\tHAL: 1.2.3\tSerial: 3A0027001551";
    f.details = "\a";
    f.serial = "\a";
    f.rates = "0123456789ABCD";
    f.closeWhenClosed = "";
    f.sent = "";
    return f;
}
Firmware NotRecognised() {
    // This is LAWICEL in every answer but V, so only the unknown V text leaves it unrecognised.
    Firmware f = Lawicel();
    f.version = "hello";
    return f;
}
Firmware Silent() {
    Firmware f;
    // Answers nothing; no V text is set, so every V goes unanswered.
    f.answers = false;
    f.closeWhenClosed = "";
    return f;
}

// What is said of each at Open.
const char kCanable1Said[] =
    "CANable 1.x firmware (8ca5d39): answers only V; cannot listen only; no status flags";
const char kCanable2Said[] =
    "CANable 2.x firmware (b158aa7): answers only V; cannot listen only; no status flags";
// Each said line names the family and build, then how it answers, how it listens only, and how its
// status flags are read.
const char kVl2kSaid[] = "CANable 2 VL2K firmware (VL2K4): answers each command; listens only "
                         "with L; status flags as events, no bus-off bit (f names the bus state)";
const char kUsbtinSaid[] = "USBtin (V0100 v0108): answers each command; listens only with L; "
                           "status flags as states, bus off in bit 7";
const char kLawicelSaid[] = "LAWICEL CANUSB (V1013): answers each command; listens only with L; "
                            "status flags as events, no bus-off bit";
const char kSketchSaid[] = "Arduino sketch arduino-canbus-monitor (V1013): answers each command; "
                           "cannot listen only; status flags as states, bus off in bit 5";
// For two candidates, the said line reports what is held back: F status, and the S7 and S9 rates,
// on which the two families differ.
const char kEitherV1013Said[] =
    "LAWICEL CANUSB or Arduino sketch arduino-canbus-monitor (V1013): answers each command; "
    "cannot listen only; status flags not read (they differ between these); S7, S9 not used "
    "(they differ between these)";
const char kCanable25Said[] = "CANable 2.5 firmware (Slcan 105): answers each command; listens "
                              "only with M1 then O; no status flags";
const char kNotRecognisedSaid[] =
    "not recognised (\"hello\"), driven by LAWICEL's rules: answers each command; cannot "
    "listen only; status flags as events, no bus-off bit";

// Sent when listening only is asked of a recognised family that cannot. Both refusal texts list
// every family that can, with its command.
const char kCannotListen[] =
    "listening only was asked (slcan_listen_only = 1), but this adapter cannot listen only (it "
    "would acknowledge the bus's frames); these can: CANable 2 VL2K firmware (L), CANable 2 "
    "canable2kai firmware (L), CANable 2.5 firmware (M1 then O), WeAct USB2CANFD firmware (M1 "
    "then O), USBtin (L), LAWICEL CANUSB (L), Arduino sketch CanHacker (L then O)";
const char kNotTrustedToListen[] =
    "listening only was asked (slcan_listen_only = 1), but an adapter not recognised is not "
    "trusted to listen only (it would acknowledge the bus's frames); these can: CANable 2 VL2K "
    "firmware (L), CANable 2 canable2kai firmware (L), CANable 2.5 firmware (M1 then O), WeAct "
    "USB2CANFD firmware (M1 then O), USBtin (L), LAWICEL CANUSB (L), Arduino sketch CanHacker "
    "(L then O)";
// Said when every V goes unanswered; it fits both the Silent firmware and a CANable 1.x whose V
// text is too long.
const char kNoV[] = "no answer to V (is an slcan adapter on this port?); a CANable 1.x firmware "
                    "whose version text is over 63 characters answers nothing";

// What a row does after the open, which ends at 4 s: online at the adapter's
// rate, a frame of the library's sent at 4.1 s, the adapter's bytes at 4.5 s,
// until endMs (4.6 s unless given).
struct After {
    // When false, nothing is sent, so no SendResult is checked.
    bool send;
    std::string bytes;              // the adapter's at 4.5 s
    std::vector<uint64_t> stampsUs; // of the frames in `bytes`
    const char* summary;            // at the end, when given
    // 0 selects the default end at 4.6 s.
    uint64_t endMs;
};

struct Row {
    const char* name;
    Firmware firmware;
    uint32_t bitRate;
    ChannelMode mode;
    std::vector<std::string> writes;
    std::string failure; // "": open
    // The open's said lines followed by the later ones, in order.
    std::vector<std::string> said;
    After after;
};

void Check(const Row& row) {
    SCOPED_TRACE(row.name);
    Bench bench(row.firmware, row.bitRate, row.mode);
    bench.RunUntil(4000);
    // Opening() false at 4 s means every open, failing or not, ends within four simulated seconds.
    EXPECT_FALSE(bench.session.Opening());
    EXPECT_EQ(bench.session.FailReason(), row.failure);
    std::vector<std::string> said = bench.TakeSaid();
    // Only an open session goes online; a failed row stops at the open, so its writes end where
    // the session gave up.
    if (bench.session.Open()) {
        EXPECT_TRUE(bench.session.GoOnline(row.mode, true, bench.nowNs));
        const After& after = row.after;
        if (after.send) {
            bench.RunUntil(4100);
            // The library's frame is queued in Normal mode and refused with ListenOnly in
            // listen-only mode.
            EXPECT_EQ(bench.session.SendFrame(CanFrame{0x123, IdentifierFormat::Standard, 1, {1}}),
                      row.mode == Normal ? SlcanSession::SendResult::Queued
                                         : SlcanSession::SendResult::ListenOnly);
        }
        if (!after.bytes.empty()) {
            bench.Read(4500, after.bytes);
        }
        // The stamps of frames read at 4.5 s are settled by then, since the run goes on past the
        // read.
        bench.RunUntil(after.endMs == 0 ? 4600 : after.endMs);
        const std::vector<std::string> later = bench.TakeSaid();
        said.insert(said.end(), later.begin(), later.end());
    }
    EXPECT_EQ(bench.TakeWrites(), row.writes);
    EXPECT_EQ(said, row.said);
    std::vector<AdapterFrame> frames;
    bench.session.TakeAdapterFrames(frames);
    std::vector<uint64_t> stampsUs;
    for (const AdapterFrame& frame : frames) {
        // Integer division truncates stamps to whole microseconds, the unit of After::stampsUs.
        stampsUs.push_back(frame.stampNs / 1000);
    }
    EXPECT_EQ(stampsUs, row.after.stampsUs);
    // A null summary leaves Summary() unchecked.
    if (row.after.summary != nullptr) {
        EXPECT_EQ(bench.session.Summary(), row.after.summary);
    }
}

// Appends CR to each command, so W({"C", "V"}) gives {"C\r", "V\r"}.
std::vector<std::string> W(std::initializer_list<const char*> commands) {
    std::vector<std::string> writes;
    for (const char* command : commands) {
        writes.push_back(std::string(command) + "\r");
    }
    return writes;
}

TEST(SlcanSessionFamilies, ListeningOnlyWhereItHolds) {
    // Sends the library's frame at 4.1 s and reads nothing from the adapter.
    const After send{true, "", {}, nullptr, 0};
    // Failing Listen rows write only C, V, and v where it is asked, then refuse before any rate.
    // Rows that can listen write S6 for 500 kbit/s, then L, or M1 then O for Canable25, in place
    // of a Normal open's O. The sketch, deaf until 1.8 s, is written V four times before v.
    const Row rows[] = {
        {"CANable 1.x: M1 is lost at O, and it has no L",
         Canable1(),
         500000,
         Listen,
         W({"C", "V"}),
         kCannotListen,
         {kCanable1Said},
         {}},
        {"CANable 2.x",
         Canable2(),
         500000,
         Listen,
         W({"C", "V"}),
         kCannotListen,
         {kCanable2Said},
         {}},
        {"the Arduino sketch: its L opens as O does",
         ArduinoSketch(),
         500000,
         Listen,
         W({"C", "V", "V", "V", "V", "v"}),
         kCannotListen,
         {kSketchSaid},
         {}},
        {"not recognised",
         NotRecognised(),
         500000,
         Listen,
         W({"C", "V"}),
         kNotTrustedToListen,
         {kNotRecognisedSaid},
         {}},
        {"USBtin: L, and the library's frame refused",
         Usbtin(),
         500000,
         Listen,
         W({"C", "V", "v", "S6", "L"}),
         "",
         {kUsbtinSaid, "listen only: the library's frames are not sent (counted)"},
         send},
        {"VL2K: L", Vl2k(), 500000, Listen, W({"C", "V", "S6", "L"}), "", {kVl2kSaid}, {}},
        {"LAWICEL: L",
         Lawicel(),
         500000,
         Listen,
         W({"C", "V", "v", "S6", "L"}),
         "",
         {kLawicelSaid},
         {}},
        {"CANable 2.5: M1, then O once M1 was answered",
         Canable25(),
         500000,
         Listen,
         W({"C", "V", "S6", "M1", "O"}),
         "",
         {kCanable25Said},
         {}},
        {"USBtin, normally: O and the frame",
         Usbtin(),
         500000,
         Normal,
         W({"C", "V", "v", "S6", "O", "t123101"}),
         "",
         {kUsbtinSaid},
         send},
    };
    // Each row is checked on a fresh Bench, so no state passes between rows.
    for (const Row& row : rows) {
        Check(row);
    }
}

TEST(SlcanSessionFamilies, RatesAsEachFamilySetsThem) {
    // LAWICEL with v unanswered leaves both V1013 families as candidates.
    Firmware either = Lawicel();
    either.details = ""; // v unanswered: LAWICEL or the Arduino sketch
    // For the either row, LAWICEL takes 800 kbit/s as S7 and the sketch takes 83333 as S9. Those
    // two commands differ between the families, so the offered rates are the shared ones, and both
    // 800000 and 83333 are missing. 83300 is taken as S9 by CANable 2.x, while CANable 1.x has no
    // 83.3 kbit/s rate. The failure text rounds the asked rate to 83.3 kbit/s.
    const Row rows[] = {
        {"CANable 1.x, 750 kbit/s: S7",
         Canable1(),
         750000,
         Normal,
         W({"C", "V", "S7", "O"}),
         "",
         {kCanable1Said},
         {}},
        {"CANable 1.x, 800 kbit/s",
         Canable1(),
         800000,
         Normal,
         W({"C", "V"}),
         "the adapter has no rate of 800 kbit/s (its rates: 10000, 20000, 50000, 100000, 125000, "
         "250000, 500000, 750000 or 1000000 bit/s)",
         {kCanable1Said},
         {}},
        {"CANable 1.x, 83.3 kbit/s",
         Canable1(),
         83333,
         Normal,
         W({"C", "V"}),
         "the adapter has no rate of 83.3 kbit/s (its rates: 10000, 20000, 50000, 100000, "
         "125000, 250000, 500000, 750000 or 1000000 bit/s)",
         {kCanable1Said},
         {}},
        {"CANable 2.x, 83.3 kbit/s as python-can writes it: S9",
         Canable2(),
         83300,
         Normal,
         W({"C", "V", "S9", "O"}),
         "",
         {kCanable2Said},
         {}},
        {"CANable 2.x, 750 kbit/s: its S7 is no usable rate",
         Canable2(),
         750000,
         Normal,
         W({"C", "V"}),
         "the adapter has no rate of 750 kbit/s (its rates: 10000, 20000, 50000, 83333, 100000, "
         "125000, 250000, 500000 or 1000000 bit/s)",
         {kCanable2Said},
         {}},
        {"VL2K, 800 kbit/s: S7",
         Vl2k(),
         800000,
         Normal,
         W({"C", "V", "S7", "O"}),
         "",
         {kVl2kSaid},
         {}},
        {"VL2K, 83.3 kbit/s",
         Vl2k(),
         83333,
         Normal,
         W({"C", "V"}),
         "the adapter has no rate of 83.3 kbit/s (its rates: 10000, 20000, 50000, 100000, "
         "125000, 250000, 500000, 800000 or 1000000 bit/s)",
         {kVl2kSaid},
         {}},
        {"USBtin, 750 kbit/s",
         Usbtin(),
         750000,
         Normal,
         W({"C", "V", "v"}),
         "the adapter has no rate of 750 kbit/s (its rates: 10000, 20000, 50000, 100000, 125000, "
         "250000, 500000, 800000 or 1000000 bit/s)",
         {kUsbtinSaid},
         {}},
        {"LAWICEL, 800 kbit/s: S7",
         Lawicel(),
         800000,
         Normal,
         W({"C", "V", "v", "S7", "O"}),
         "",
         {kLawicelSaid},
         {}},
        {"the Arduino sketch, 800 kbit/s: its S7 is 500",
         ArduinoSketch(),
         800000,
         Normal,
         W({"C", "V", "V", "V", "V", "v"}),
         "the adapter has no rate of 800 kbit/s (its rates: 10000, 20000, 50000, 83333, 100000, "
         "125000, 250000, 500000 or 1000000 bit/s)",
         {kSketchSaid},
         {}},
        {"the Arduino sketch, 83.3 kbit/s: S9",
         ArduinoSketch(),
         83333,
         Normal,
         W({"C", "V", "V", "V", "V", "v", "C", "S9", "O"}),
         "",
         {kSketchSaid},
         {}},
        {"V1013 that v does not tell, 800 kbit/s: they differ",
         either,
         800000,
         Normal,
         W({"C", "V", "v"}),
         "the adapter has no rate of 800 kbit/s (its rates: 10000, 20000, 50000, 100000, 125000, "
         "250000, 500000 or 1000000 bit/s)",
         {kEitherV1013Said},
         {}},
        {"CANable 2.5, 75 kbit/s: SA",
         Canable25(),
         75000,
         Normal,
         W({"C", "V", "SA", "O"}),
         "",
         {kCanable25Said},
         {}},
    };
    for (const Row& row : rows) {
        Check(row);
    }
}

TEST(SlcanSessionFamilies, BusOffThenQuiet) {
    // The same hex means different states per family. In A4, bit 7 is set, which kUsbtinSaid reads
    // as bus off. In 30, bit 5 is set, which kSketchSaid reads as bus off.
    Firmware usbtin = Usbtin();
    usbtin.status = {"FA4", "FA4", "F00"}; // states: bus off while it lasts
    Firmware sketch = ArduinoSketch();
    sketch.status = {"F30", "F30", "F00"}; // the MCP2515's flags masked with F8
    Firmware lawicel = Lawicel();
    lawicel.status = {"FA4", "F00", "F00", "FA4"}; // events, cleared by the read
    Firmware vl2k = Vl2k();
    vl2k.status = {"FA4", "F00", "F00", "F00"}; // events; no bus-off bit
    const std::string busOff = "f: node_sts=BUS_OFF, last_err_code=_ACK, err_cnt_tx_rx=[0xF8, "
                               "0x00], est_bus_load_percent=00";
    // Each f answer names the node state; two bus-off lines in a row are said once, then error
    // active is said when bus off ends.
    vl2k.nodeState = {busOff, busOff,
                      "f: node_sts=ER_ACTV, last_err_code=NONE, err_cnt_tx_rx=[0x00, 0x00], "
                      "est_bus_load_percent=00"};
    Firmware canable = Canable1();
    canable.status = {"FA4"}; // never asked: it has no F
    // Reads no adapter bytes and sends nothing; it only lets F polling run until 8.5 s.
    const After until8500{false, "", {}, nullptr, 8500};
    // States (USBtin, the sketch) are said at each change, including the return to no errors.
    // Events (LAWICEL) are said once; a repeat is only counted in the summary, and no errors is
    // never said. VL2K's events carry no bus-off bit, so its bus off comes from f. CANable 1.x is
    // never sent F.
    const Row rows[] = {
        {"USBtin: bus off said once, then no errors",
         usbtin,
         500000,
         Normal,
         W({"C", "V", "v", "S6", "O", "F", "F", "F", "F"}),
         "",
         {kUsbtinSaid, "bus status: bus off, error passive, error warning (FA4)",
          "bus status: no errors (F00)"},
         until8500},
        {"the Arduino sketch: F30 is bus off",
         sketch,
         500000,
         Normal,
         W({"C", "V", "V", "V", "V", "v", "C", "S6", "O", "F", "F", "F", "F"}),
         "",
         {kSketchSaid, "bus status: bus off, error passive (F30)", "bus status: no errors (F00)"},
         until8500},
        {"LAWICEL: events said once, never no errors, the repeat counted",
         lawicel,
         500000,
         Normal,
         W({"C", "V", "v", "S6", "O", "F", "F", "F", "F"}),
         "",
         {kLawicelSaid, "bus status: error passive, error warning, bus error (FA4)"},
         {false,
          "",
          {},
          "status events seen again: error passive 1, error warning 1, bus error 1",
          8500}},
        {"VL2K: the event once, f names the bus off and its end",
         vl2k,
         500000,
         Normal,
         W({"C", "V", "S6", "O", "F", "f", "F", "f", "F", "f", "F"}),
         "",
         {kVl2kSaid, "bus status: error passive, error warning, bus error (FA4)",
          "bus state: bus off (f: node_sts=BUS_OFF)",
          "bus state: error active (f: node_sts=ER_ACTV)"},
         until8500},
        {"CANable 1.x: no F at all",
         canable,
         500000,
         Normal,
         W({"C", "V", "S6", "O"}),
         "",
         {kCanable1Said},
         until8500},
    };
    // Every row runs to 8.5 s, so its writes include all F and f polls up to then.
    for (const Row& row : rows) {
        Check(row);
    }
}

TEST(SlcanSessionFamilies, LongAnswersAndABoardStillStarting) {
    const std::string v93 = "v2.0-17-gabcdef0-dirty github.com:some-long-user-name/"
                            "canable2-fw-with-a-much-longer-name.git";
    // Fixes the length the row name relies on, so a changed literal cannot pass silently.
    ASSERT_EQ(v93.size(), 93u);
    Firmware firstAt1800 = Lawicel(); // the V written at 1.5 s answered at 1.8 s
    firstAt1800.deafUntilMs = 1500;
    // With this deafness and delay, three V are written before one is answered, and C is written
    // again before S6, because the first C fell in the deaf time.
    firstAt1800.delayMs = 300;
    Firmware canable1Long = Canable1(); // over 63 characters: its own buffer drops it
    // An empty version means nothing answers V, as kNoV's second sentence describes.
    canable1Long.version = "";
    // C then six V: the session gives up after six unanswered V and writes nothing more.
    const std::vector<std::string> sixV = W({"C", "V", "V", "V", "V", "V", "V"});
    const Row rows[] = {
        {"CANable 2.x, a V of 93 characters",
         Canable2(v93),
         500000,
         Normal,
         W({"C", "V", "S6", "O"}),
         "",
         {"CANable 2.x firmware (v2.0-17-gabcdef0-dirty): answers only V; cannot listen only; no "
          "status flags"},
         {}},
        {"CANable 2.5, a V of 180 characters with TABs",
         Canable25(),
         500000,
         Normal,
         W({"C", "V", "S6", "O"}),
         "",
         {kCanable25Said},
         {}},
        {"LAWICEL, V first answered at 1.8 s: C again, as the first went unheard",
         firstAt1800,
         500000,
         Normal,
         W({"C", "V", "V", "V", "v", "C", "S6", "O"}),
         "",
         {kLawicelSaid},
         {}},
        {"the Arduino sketch, deaf 1.8 s and open from power-up",
         ArduinoSketch(),
         500000,
         Normal,
         W({"C", "V", "V", "V", "V", "v", "C", "S6", "O"}),
         "",
         {kSketchSaid},
         {}},
        {"CANable 1.x whose V is too long: nothing answers V",
         canable1Long,
         500000,
         Normal,
         sixV,
         kNoV,
         {},
         {}},
        {"nothing on the port", Silent(), 500000, Normal, sixV, kNoV, {}, {}},
    };
    // The long-V rows still reach O, so a long answer must not break identification.
    for (const Row& row : rows) {
        Check(row);
    }
}

// Reads four frames at 4.5 s in one batch and compares the stamps each family's rules give them.
TEST(SlcanSessionFamilies, StampsOfEightDigitsAndATrailingDigit) {
    // Three frames 10 and 20 counts apart, then one with a digit after its 8-digit stamp.
    const std::string eight = "t1001AA000003E8\rt1001AA000003F2\rt1001AA00000406\r"
                              "t1001AA000004061\r";
    // LAWICEL's 4 digits: milliseconds; then a digit after them.
    const std::string four = "t1001AA03E8\rt1001AA03F2\rt1001AA0406\rt1001AA04060\r";
    // 3E8, 3F2 and 406 are 1000, 1010 and 1030. The last stamped frame is placed at the read time,
    // 4500000 µs, and the others 30 and 20 counts before it. In microseconds that gives 4499970
    // and 4499980, and in milliseconds 4470000 and 4480000. The fourth frame, with a digit after
    // its stamp, has no stamp and gets the read time. VL2K's summary counts it among the 4 frames
    // received and as the one with characters after it.
    const Row rows[] = {
        {"VL2K: microseconds",
         Vl2k(),
         500000,
         Normal,
         W({"C", "V", "S6", "O"}),
         "",
         {kVl2kSaid},
         {false,
          eight,
          {4499970, 4499980, 4500000, 4500000},
          "frames received 4, frames with characters after them ignored 1",
          0}},
        {"the Arduino sketch: milliseconds",
         ArduinoSketch(),
         500000,
         Normal,
         W({"C", "V", "V", "V", "V", "v", "C", "S6", "O"}),
         "",
         {kSketchSaid},
         {false, eight, {4470000, 4480000, 4500000, 4500000}, nullptr, 0}},
        {"LAWICEL has none of 8 digits: a count not known, taken as microseconds",
         Lawicel(),
         500000,
         Normal,
         W({"C", "V", "v", "S6", "O"}),
         "",
         {kLawicelSaid},
         {false, eight, {4499970, 4499980, 4500000, 4500000}, nullptr, 0}},
        {"LAWICEL: 4 digits of milliseconds",
         Lawicel(),
         500000,
         Normal,
         W({"C", "V", "v", "S6", "O"}),
         "",
         {kLawicelSaid},
         {false, four, {4470000, 4480000, 4500000, 4500000}, nullptr, 0}},
    };
    // Each row reads the same batch on a fresh Bench, so only the family's stamp rules differ.
    for (const Row& row : rows) {
        Check(row);
    }
}

} // namespace
} // namespace zarnsim::slcan
