#include "simulator/slcan/SlcanFamily.h"

namespace zarnsim::slcan {
namespace {

using Id = SlcanFamilyId;
using Listen = SlcanListenOnly;
using Kind = SlcanStatusKind;

constexpr SlcanStatusLayout kNoStatus{Kind::None, false, 0, 0, 0, 0, 0};
// The SJA1000's interrupt flags (LAWICEL's manual): EI 0x04, DOI 0x08, EPI
// 0x20, BEI 0x80, receive FIFO full 0x01; no bus-off bit.
constexpr SlcanStatusLayout kSja1000Events{Kind::Events, true, 0, 0x20, 0x04, 0x09, 0x80};
// VL2K: bit 7 an error counter went up (or bus off began), 5 / 2 the FDCAN's
// "error passive / warning status changed", 3 a received frame lost, 0 its
// USB buffer full (frames lost); cleared after each answer and at O, L, C.
constexpr SlcanStatusLayout kVl2kEvents{Kind::Events, true, 0, 0x20, 0x04, 0x09, 0x80};
// USBtin: the MCP2515's error register mapped: EWARN -> 0x04, RXnOVR ->
// 0x08, TXEP/RXEP -> 0x20, TXBO -> 0x80.
constexpr SlcanStatusLayout kUsbtinStates{Kind::States, false, 0x80, 0x20, 0x04, 0x08, 0};
// latonita: the MCP2515's error register masked with F8: TXBO 0x20, TXEP
// 0x10, RXEP 0x08, RX0OVR 0x40, RX1OVR 0x80; the warning bits masked away.
constexpr SlcanStatusLayout kMcp2515Masked{Kind::States, false, 0x20, 0x18, 0, 0xC0, 0};

constexpr SlcanStampFormat kNoStamp{0, 0, 0};
constexpr SlcanStampFormat kLawicelMs{4, 60000, 1000};

constexpr std::array<SlcanFamilyInfo, kSlcanFamilyCount> kFamilies{{
    {Id::Canable1,
     "CANable 1.x firmware",
     "normaldotcom/canable-fw 8ca5d39",
     // S7 750 kbit/s (prescaler 8 at 48 MHz); S9 and above: ignored, the rate unchanged
     {10000, 20000, 50000, 100000, 125000, 250000, 500000, 750000, 1000000, 0, 0, 0, 0, 0},
     Listen::Impossible,
     SlcanAnswers::OnlyVersion,
     SlcanReply::Nothing,
     SlcanSentAnswer::Nothing,
     kNoStatus,
     /*namesNodeState=*/false,
     {kNoStamp, kNoStamp},
     /*resetsOnOpen=*/false,
     "<git describe> <remote URL>, e.g. \"8ca5d39 "
     "https://github.com/normaldotcom/canable-fw.git\"; "
     "none at all over 63 characters",
     "(nothing)",
     "(nothing)"},
    {Id::Canable2,
     "CANable 2.x firmware",
     "normaldotcom/canable2-fw b158aa7",
     // S7 a prescaler of 7 at 170 MHz, 1,428,571 bit/s ("very inaccurate"): no bus has it
     {10000, 20000, 50000, 100000, 125000, 250000, 500000, 0, 1000000, 83333, 0, 0, 0, 0},
     Listen::Impossible,
     SlcanAnswers::OnlyVersion,
     SlcanReply::Nothing,
     SlcanSentAnswer::Nothing,
     kNoStatus,
     /*namesNodeState=*/false,
     {kNoStamp, kNoStamp},
     /*resetsOnOpen=*/false,
     "<git describe> github.com/<owner>/canable2-fw.git, of any length",
     "(nothing)",
     "(nothing)"},
    {Id::CanableVl2k,
     "CANable 2 VL2K firmware",
     "Nakakiyo092/canable2-fw d885855",
     // S7 800 kbit/s; S9: BEL, and the rate reset to 125 kbit/s
     {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000, 0, 0, 0, 0, 0},
     Listen::LCommand,
     SlcanAnswers::CrOrBel,
     SlcanReply::Bel,
     SlcanSentAnswer::ZLetter,
     kVl2kEvents,
     /*namesNodeState=*/true,
     {kLawicelMs, {8, 3600000000u, 1000000}},
     /*resetsOnOpen=*/false,
     "VL2K4 (VL2K0 to VL2K4)",
     "v: hardware=\"CANable2.0\", software=\"<git describe>\", url=\"github.com/.../canable2-fw\"",
     "Nxxxx; BEL when none was stored"},
    {Id::Canable2Kai,
     "CANable 2 canable2kai firmware",
     "Nakakiyo092/canable2kai (parser.c 1d9f581)",
     // as VL2K's; its S9 not read: taken as none
     {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000, 0, 0, 0, 0, 0},
     Listen::LCommand,
     SlcanAnswers::CrOrBel,
     SlcanReply::Bel,
     SlcanSentAnswer::ZLetter,
     kVl2kEvents,
     /*namesNodeState=*/true,
     {kLawicelMs, {8, 3600000000u, 1000000}},
     /*resetsOnOpen=*/false,
     "VL2K0",
     "v: hardware=\"CANable2.0\", software=\"...\", url=\"github.com/Nakakiyo092/canable2kai\"",
     "Nxxxx; BEL when none was stored"},
    {Id::Canable25,
     "CANable 2.5 firmware",
     "Elmue/CANable-2.5-firmware-Slcan-and-Candlelight 3c94657",
     // S7 800, S9 83.3; SA 75 (75.011 at 160 MHz), SB 62.5, SC 33.3, SD 5 kbit/s
     {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000, 83333, 75000, 62500,
      33333, 5000},
     Listen::M1ThenO, // or OS; its L sets bus-load reports and opens nothing
     SlcanAnswers::CrOrBel,
     SlcanReply::Nothing, // C never answers
     SlcanSentAnswer::Cr,
     kNoStatus, // its F sets acceptance filters
     /*namesNodeState=*/false,
     {kNoStamp, kNoStamp},
     /*resetsOnOpen=*/false,
     "+Board: <board> and TAB-separated fields, \"Slcan: 105\" or later (about 180 characters)",
     "BEL",
     "BEL"},
    {Id::Canable25Early,
     "CANable 2.5 firmware",
     "Elmue/CANable-2.5-firmware-Slcan-and-Candlelight before a06d644",
     {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000, 83333, 75000, 62500,
      33333, 5000},
     Listen::M1ThenO,
     SlcanAnswers::OnlyVersion, // nothing unless MF was sent
     SlcanReply::Nothing,
     SlcanSentAnswer::Nothing,
     kNoStatus,
     /*namesNodeState=*/false,
     {kNoStamp, kNoStamp},
     /*resetsOnOpen=*/false,
     "+Board: <board> and TAB-separated fields, \"Slcan: 100\" to 104",
     "(nothing)",
     "(nothing)"},
    {Id::WeActUsb2CanFd,
     "WeAct USB2CANFD firmware",
     "WeActStudio/WeActStudio.USB2CANFDV1.SLCAN_Firmware abc8e97",
     {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000, 83333, 75000, 62500,
      33333, 5000},
     Listen::M1ThenO,
     SlcanAnswers::CrOrBel,
     SlcanReply::Cr,
     SlcanSentAnswer::LaterCr,
     kNoStatus, // F and f set filters
     /*namesNodeState=*/false,
     {kNoStamp, kNoStamp},
     /*resetsOnOpen=*/false,
     "WeAct Studio V1.0.0.x_xxxxxxxx",
     "BEL",
     "BEL"},
    {Id::Usbtin,
     "USBtin",
     "fischl/USBtin firmware 1.7 and 1.8",
     {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000, 0, 0, 0, 0, 0},
     Listen::LCommand,
     SlcanAnswers::CrOrBel,
     SlcanReply::Bel,
     SlcanSentAnswer::ZLetter,
     kUsbtinStates,
     /*namesNodeState=*/false,
     {{4, 60001, 1000}, kNoStamp}, // milliseconds since O, 0 to 60000
     /*resetsOnOpen=*/false,
     "V0100",
     "v0103 to v0108",
     "Nxxxx (its USB serial number), NFFFF without one"},
    {Id::Lawicel,
     "LAWICEL CANUSB",
     "LAWICEL's CANUSB and CAN232 manuals",
     {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000, 0, 0, 0, 0, 0},
     Listen::LCommand,
     SlcanAnswers::CrOrBel,
     SlcanReply::Bel,
     SlcanSentAnswer::ZLetter,
     kSja1000Events,
     /*namesNodeState=*/false,
     {kLawicelMs, kNoStamp}, // Z1, kept in EEPROM
     /*resetsOnOpen=*/false,
     "Vhhss, e.g. V1013",
     "(not in the manual)",
     "Nxxxx, e.g. NA123"},
    {Id::ArduinoCanbusMonitor,
     "Arduino sketch arduino-canbus-monitor",
     "latonita/arduino-canbus-monitor 9c470dd",
     // S7 500 kbit/s (its table's comment says 800); with an 8 MHz crystal, half of each
     {10000, 20000, 50000, 100000, 125000, 250000, 500000, 500000, 1000000, 83333, 0, 0, 0, 0},
     Listen::Impossible, // its L opens exactly as O does
     SlcanAnswers::CrOrBel,
     SlcanReply::Bel,
     SlcanSentAnswer::Cr,
     kMcp2515Masked,
     /*namesNodeState=*/false,
     {kLawicelMs, {8, 4294967296u, 1000}}, // Z1 millis() % 60000, Z2 millis()
     /*resetsOnOpen=*/true,
     "V1013",
     "V1013",
     "NA123"},
    {Id::ArduinoCanHacker,
     "Arduino sketch CanHacker",
     "autowp/arduino-canhacker efb369c",
     {10000, 20000, 50000, 100000, 125000, 250000, 500000, 0, 1000000, 0, 0, 0, 0, 0},
     Listen::LThenO,
     SlcanAnswers::CrOrBel,
     SlcanReply::Bel,
     SlcanSentAnswer::CrOrNothing,
     kNoStatus, // F answers a bare CR
     /*namesNodeState=*/false,
     {kLawicelMs, kNoStamp},
     /*resetsOnOpen=*/true,
     "V1010",
     "v0107",
     "N0001"},
    {Id::ArduinoSlcanuino,
     "Arduino sketch slcanuino",
     "kahiroka/slcanuino fa0816f",
     {0, 0, 0, 100000, 125000, 250000, 500000, 0, 1000000, 0, 0, 0, 0, 0},
     Listen::Impossible,
     SlcanAnswers::CrOrBel,
     SlcanReply::Cr,
     SlcanSentAnswer::Cr,
     kNoStatus, // F answers F12 whatever the state
     /*namesNodeState=*/false,
     {{4, 65536, 0}, kNoStamp}, // a frame counter, not time
     /*resetsOnOpen=*/true,
     "V1234",
     "BEL",
     "N1234"},
}};

constexpr bool RowsInOrder() {
    for (size_t i = 0; i < kFamilies.size(); ++i) {
        if (static_cast<size_t>(kFamilies[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInOrder(), "one row per SlcanFamilyId, in its order");

uint16_t Bit(SlcanFamilyId id) {
    return static_cast<uint16_t>(1u << static_cast<unsigned>(id));
}

} // namespace

bool operator==(const SlcanStatusLayout& a, const SlcanStatusLayout& b) {
    return a.kind == b.kind && a.openOnly == b.openOnly && a.busOff == b.busOff &&
           a.errorPassive == b.errorPassive && a.errorWarning == b.errorWarning &&
           a.overrun == b.overrun && a.busError == b.busError;
}

bool operator==(const SlcanStampFormat& a, const SlcanStampFormat& b) {
    return a.digits == b.digits && a.wrap == b.wrap && a.countsPerSecond == b.countsPerSecond;
}

const SlcanFamilyInfo& Family(SlcanFamilyId id) {
    return kFamilies[static_cast<size_t>(id)];
}

const std::array<SlcanFamilyInfo, kSlcanFamilyCount>& SlcanFamilyTable() {
    return kFamilies;
}

SlcanFamilySet::SlcanFamilySet(std::initializer_list<SlcanFamilyId> ids) {
    for (SlcanFamilyId id : ids) {
        Add(id);
    }
}

void SlcanFamilySet::Add(SlcanFamilyId id) {
    m_bits = static_cast<uint16_t>(m_bits | Bit(id));
}

bool SlcanFamilySet::Has(SlcanFamilyId id) const {
    return (m_bits & Bit(id)) != 0;
}

size_t SlcanFamilySet::Count() const {
    return Ids().size();
}

std::optional<SlcanFamilyId> SlcanFamilySet::Single() const {
    const std::vector<SlcanFamilyId> ids = Ids();
    if (ids.size() != 1) {
        return std::nullopt;
    }
    return ids.front();
}

std::vector<SlcanFamilyId> SlcanFamilySet::Ids() const {
    std::vector<SlcanFamilyId> ids;
    for (const SlcanFamilyInfo& family : kFamilies) {
        if (Has(family.id)) {
            ids.push_back(family.id);
        }
    }
    return ids;
}

SlcanListenOnly CommonListenOnly(const SlcanFamilySet& families) {
    const std::vector<SlcanFamilyId> ids = families.Ids();
    if (ids.empty()) {
        return SlcanListenOnly::Impossible;
    }
    const SlcanListenOnly way = Family(ids.front()).listenOnly;
    for (SlcanFamilyId id : ids) {
        if (Family(id).listenOnly != way) {
            return SlcanListenOnly::Impossible; // what listens on one may acknowledge on another
        }
    }
    return way;
}

std::optional<SlcanStatusLayout> CommonStatus(const SlcanFamilySet& families) {
    const std::vector<SlcanFamilyId> ids = families.Ids();
    if (ids.empty()) {
        return std::nullopt;
    }
    const SlcanStatusLayout& layout = Family(ids.front()).status;
    for (SlcanFamilyId id : ids) {
        if (!(Family(id).status == layout)) {
            return std::nullopt;
        }
    }
    return layout;
}

bool EveryFamilyAnswers(const SlcanFamilySet& families) {
    const std::vector<SlcanFamilyId> ids = families.Ids();
    if (ids.empty()) {
        return false;
    }
    for (SlcanFamilyId id : ids) {
        if (Family(id).answers != SlcanAnswers::CrOrBel) {
            return false;
        }
    }
    return true;
}

std::optional<SlcanStampFormat> CommonStamp(const SlcanFamilySet& families, uint8_t digits) {
    std::optional<SlcanStampFormat> common;
    for (SlcanFamilyId id : families.Ids()) {
        std::optional<SlcanStampFormat> mine;
        for (const SlcanStampFormat& format : Family(id).stamps) {
            if (format.digits == digits) {
                mine = format;
            }
        }
        if (!mine || (common && !(*common == *mine))) {
            return std::nullopt;
        }
        common = mine;
    }
    return common;
}

} // namespace zarnsim::slcan
