// What each slcan firmware family does, one row per family, as its own
// source reads (the CANable firmwares, USBtin's and the Arduino sketches' C
// code; LAWICEL's manual): the rates its S0-SD set, how (and whether) it
// listens only, whether it answers commands, its status flags and what their
// bits mean, its time stamps, and what it answers to the read-only probes V,
// v and N.
//
//   Family(SlcanFamilyId::Canable1).name            -> "CANable 1.x firmware"
//   Family(SlcanFamilyId::Canable1).rates[7]        -> 750000 (its S7)
//   Family(SlcanFamilyId::Canable2).rates[7]        -> 0 (a prescaler of 7: no usable rate)
//   Family(SlcanFamilyId::Canable2).rates[9]        -> 83333 (S9, 83.3 kbit/s)
//   Family(SlcanFamilyId::Canable1).listenOnly      -> Impossible (M1 is lost at O; no L)
//   Family(SlcanFamilyId::Usbtin).listenOnly        -> LCommand
//   Family(SlcanFamilyId::Lawicel).status.kind      -> Events (cleared by the read)
//   Family(SlcanFamilyId::Usbtin).status.busOff     -> 0x80
//   Family(SlcanFamilyId::CanableVl2k).stamps[1]    -> 8 digits of µs, wrapping at 3,600,000,000
//
// An adapter that V alone does not tell (LAWICEL's V1013 is also an Arduino
// sketch's) is a set of candidates, and each question about it takes the
// most cautious answer: listening only only if every candidate can, and in
// the same way; status flags only if every candidate lays them out alike.
//
//   CommonListenOnly({Lawicel, ArduinoCanbusMonitor})  -> Impossible (the sketch's L acknowledges)
//   CommonListenOnly({CanableVl2k, Canable2Kai})       -> LCommand
//   CommonStatus({Lawicel, ArduinoCanbusMonitor})      -> nullopt (events vs states, other bits)
//   EveryFamilyAnswers({Canable1, Canable2})           -> false
//
// Where a README and the code differ, the row follows the code (CANable
// 2.x's README says S7 is 750 kbit/s; its code sets a prescaler of 7).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace zarnsim::slcan {

enum class SlcanFamilyId : uint8_t {
    Canable1,             // normaldotcom/canable-fw (8ca5d39), stock
    Canable2,             // normaldotcom/canable2-fw (b158aa7), stock
    CanableVl2k,          // Nakakiyo092/canable2-fw, "VL2K" (d885855)
    Canable2Kai,          // Nakakiyo092/canable2kai, its successor
    Canable25,            // Elmue's CANable 2.5, Slcan 105 and later (CR/BEL)
    Canable25Early,       // Elmue's CANable 2.5, Slcan 100-104 (answers only V)
    WeActUsb2CanFd,       // WeActStudio USB2CANFD V1 SLCAN firmware
    Usbtin,               // Thomas Fischl's USBtin, firmware 1.x
    Lawicel,              // LAWICEL CANUSB / CAN232, by its manual
    ArduinoCanbusMonitor, // latonita/arduino-canbus-monitor (MCP2515)
    ArduinoCanHacker,     // autowp/arduino-canhacker (MCP2515)
    ArduinoSlcanuino,     // kahiroka/slcanuino and its copies (MCP2515)
};
inline constexpr size_t kSlcanFamilyCount = 12;

// How the family listens only (no acknowledgement, no error frames).
enum class SlcanListenOnly : uint8_t {
    Impossible, // stock CANables (M1 is stored, then O opens normally), L = O, or no way
    LCommand,   // L opens the channel listening only
    M1ThenO,    // M1 (closed) then O; O alone opens normally
    LThenO,     // L arms it, O opens; L alone opens nothing
};

enum class SlcanAnswers : uint8_t {
    OnlyVersion, // nothing but V's text: no CR, no BEL, ever
    CrOrBel,     // CR for done, BEL for refused
};

// What comes back for a frame the adapter took (t, T, r, R).
enum class SlcanSentAnswer : uint8_t {
    Nothing,     // never anything
    ZLetter,     // z CR (t, r) or Z CR (T, R); BEL refused
    Cr,          // CR; BEL refused
    LaterCr,     // CR when the frame has gone on the bus, BEL on an error
    CrOrNothing, // CR; nothing at all when refused
};

// An answer to one command (here: C on a closed channel).
enum class SlcanReply : uint8_t { Nothing, Cr, Bel };

enum class SlcanStatusKind : uint8_t {
    None,   // no status command (or F means something else there: never send it)
    Events, // latched since the last read, cleared by it
    States, // the controller's present state (overrun bits latched)
};

// The F answer's byte: which bits mean what. A meaning the family does not
// report is 0. Several bits may share a meaning (the MCP2515's two overruns).
struct SlcanStatusLayout {
    SlcanStatusKind kind;
    bool openOnly; // F refused (BEL) while the channel is closed
    uint8_t busOff;
    uint8_t errorPassive; // Events: entered or left
    uint8_t errorWarning; // Events: entered or left
    uint8_t overrun;      // received frames lost
    uint8_t busError;
};
bool operator==(const SlcanStatusLayout& a, const SlcanStatusLayout& b);

// A time stamp the firmware can add after a received frame's data.
struct SlcanStampFormat {
    uint8_t digits;           // hex digits; 0: none
    uint64_t wrap;            // the count goes back to 0 here
    uint32_t countsPerSecond; // 1000 (ms), 1000000 (µs); 0: not time (a frame counter)
};
bool operator==(const SlcanStampFormat& a, const SlcanStampFormat& b);

// S0..S9, SA..SD.
inline constexpr size_t kSlcanRateDigits = 14;

struct SlcanFamilyInfo {
    SlcanFamilyId id;
    const char* name;   // as said to the user
    const char* source; // where its behaviour was read
    // The bit rate each S digit sets, in bit/s; 0: refused, ignored, or a
    // rate no bus has.
    uint32_t rates[kSlcanRateDigits];
    SlcanListenOnly listenOnly;
    SlcanAnswers answers;
    SlcanReply closeWhenClosed; // C on a closed channel (sent at every Open)
    SlcanSentAnswer sentAnswer;
    SlcanStatusLayout status;
    bool namesNodeState;        // a read-only f names the bus state ("node_sts=BUS_OFF")
    SlcanStampFormat stamps[2]; // its 4-digit and 8-digit forms (digits 0: none)
    bool resetsOnOpen;          // a board its port's DTR line resets: deaf about 2 s
    // The probes' answers, as text for people: V, v and N.
    const char* versionAnswer;
    const char* detailsAnswer;
    const char* serialAnswer;
};

const SlcanFamilyInfo& Family(SlcanFamilyId id);
const std::array<SlcanFamilyInfo, kSlcanFamilyCount>& SlcanFamilyTable();

// The candidate families of one adapter, in the table's order.
class SlcanFamilySet {
  public:
    SlcanFamilySet() = default;
    SlcanFamilySet(std::initializer_list<SlcanFamilyId> ids);

    void Add(SlcanFamilyId id);
    bool Has(SlcanFamilyId id) const;
    size_t Count() const;
    bool Empty() const { return m_bits == 0; }
    std::optional<SlcanFamilyId> Single() const;
    std::vector<SlcanFamilyId> Ids() const;
    bool operator==(const SlcanFamilySet& other) const { return m_bits == other.m_bits; }

  private:
    uint16_t m_bits = 0;
};

// The cautious answers for a set of candidates (an empty set has none:
// Impossible, nullopt, false).
SlcanListenOnly CommonListenOnly(const SlcanFamilySet& families);
std::optional<SlcanStatusLayout> CommonStatus(const SlcanFamilySet& families);
bool EveryFamilyAnswers(const SlcanFamilySet& families);
// The stamp format of that many digits if every candidate writes it alike:
//   CommonStamp({CanableVl2k}, 8)                         -> {8, 3600000000, 1000000}
//   CommonStamp({CanableVl2k, ArduinoCanbusMonitor}, 8)   -> nullopt (µs vs ms)
std::optional<SlcanStampFormat> CommonStamp(const SlcanFamilySet& families, uint8_t digits);

} // namespace zarnsim::slcan
