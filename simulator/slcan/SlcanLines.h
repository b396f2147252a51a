// What an slcan (LAWICEL) adapter sends, cut into lines and read.
//
// LineReader cuts the byte stream into lines at CR, however it was split into
// reads. A BEL (a refused command) comes without CR and is handed out at once
// as a line of its own, "\a"; an LF is ignored (some firmwares end their
// lines with CR LF). A line longer than a line of its kind can be (see
// MaxLineLength), or one holding a byte that is not text, is dropped up to
// the next CR and counted.
//
//   Feed("t1232AA55\rz\r\a")  -> {"t1232AA55", "z", "\a"}
//   Feed("t12"), Feed("30\r") -> {}, then {"t1230"}
//   Feed("t123\x01" "0\r\r")  -> {""}: the line with 0x01 dropped, then an empty line
//
// ParseSlcanLine tells what a line is. A frame line's length tells whether it
// ends in the adapter's time stamp (4 hex digits, milliseconds 0 to 59999):
//
//   "t1232AA55"      -> Frame, standard 0x123, AA 55
//   "t1232AA55EA5F"  -> Frame, the same, adapter time stamp 59999 ms
//   "T18FEF1000"     -> Frame, extended 0x18FEF100, no data
//   "r1234", "R000001230" -> RemoteFrame (a request, length as asked for)
//   "d1239112233445566778899AABBCC" -> FdFrame (a CAN FD firmware's, 12 bytes)
//   "t12G0", "t1232AA5" -> BadFrame
//   "z", "Z"         -> Sent (a frame command done)
//   ""               -> Done (CR: a command done)
//   "\a"             -> Refused (BEL)
//   "F24"            -> Status, flags byte 0x24
//   "V1013"          -> Version
//   anything else    -> Text (such as a firmware's own answer to V)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/CanFrame.h"

namespace zarnsim::slcan {

// The adapter's time stamps count milliseconds and wrap here.
inline constexpr uint16_t kAdapterStampWrapMs = 60000;

// The longest line that can start with `first`: a frame line with 8 data
// bytes and a time stamp for `t` (25), `T` (30), `r` (9) and `R` (14); a CAN FD
// frame with 64 bytes and a time stamp for `d`/`b` (137) and `D`/`B` (142);
// kMaxTextLine for any other line (answers, a firmware's version text).
inline constexpr size_t kMaxTextLine = 64;
size_t MaxLineLength(char first);

class LineReader {
  public:
    // Appends the lines completed by `bytes` (without their CR) and each BEL
    // (as "\a") to `lines`, in the order they came.
    void Feed(std::string_view bytes, std::vector<std::string>& lines);

    uint64_t LinesTooLong() const { return m_tooLong; }
    uint64_t LinesNotText() const { return m_notText; }
    // The bytes of a line not yet ended (kept, or dropped while it lasts).
    size_t PendingBytes() const { return m_pending; }

  private:
    enum class Drop { None, TooLong, NotText };

    std::string m_line;
    size_t m_pending = 0;
    Drop m_drop = Drop::None;
    uint64_t m_tooLong = 0;
    uint64_t m_notText = 0;
};

struct SlcanLine {
    enum class Kind {
        Frame,
        RemoteFrame,
        FdFrame,
        BadFrame, // starts as a classic frame line but is none
        Sent,
        Done,
        Refused,
        Status,
        Version,
        Text,
    };
    Kind kind = Kind::Text;
    CanFrame frame;                    // Frame and RemoteFrame
    std::optional<uint16_t> adapterMs; // Frame and RemoteFrame: the adapter's time stamp
    uint8_t status = 0;                // Status: the flags byte
};

SlcanLine ParseSlcanLine(std::string_view line);

// The bus status read from the flags byte of the answer to F, bit by bit as
// LAWICEL's adapters (CANUSB, CAN232) and USBtin document it:
//
//   bit 0  receive FIFO full      -> kStatusOverrun (received frames lost)
//   bit 1  transmit FIFO full     -> not reported (frames wait; the refusal of
//                                    a frame, BEL, is counted where it happens)
//   bit 2  error warning (EI)     -> kStatusErrorWarning
//   bit 3  data overrun (DOI)     -> kStatusOverrun
//   bit 4  unused
//   bit 5  error passive (EPI)    -> kStatusErrorPassive
//   bit 6  arbitration lost (ALI) -> not reported (ordinary on a shared bus)
//   bit 7  bus error (BEI)        -> kStatusBusError
//
// The byte has no bit of its own for bus off: the controller's error
// warning interrupt (EI) is set on every change of its error or bus state,
// so bus off shows as error warning, usually with bus error and error passive.
//
//   StatusFlags(0x24) -> kStatusErrorWarning | kStatusErrorPassive
//   StatusFlags(0x42) -> 0
enum StatusFlag : uint8_t {
    kStatusErrorWarning = 0x01,
    kStatusErrorPassive = 0x02,
    kStatusBusError = 0x04,
    kStatusOverrun = 0x08,
};
uint8_t StatusFlags(uint8_t flagsByte);

// "error warning, error passive"; "no errors" for none.
std::string StatusText(uint8_t flags);

} // namespace zarnsim::slcan
