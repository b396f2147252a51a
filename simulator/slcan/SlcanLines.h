// What an slcan (LAWICEL) adapter sends, cut into lines and read.
//
// LineReader cuts the byte stream into lines at CR, however it was split into
// reads. A BEL (a refused command) comes without CR and is handed out at once
// as a line of its own, "\a"; an LF is ignored (some firmwares end their
// lines with CR LF). A line is text (TABs too: a CANable 2.5 firmware's
// answer to V is fields with TABs between them) of at most kMaxLineLength
// characters: a longer one, or one holding a byte that is not text, is
// dropped up to the next CR and counted.
//
//   Feed("t1232AA55\rz\r\a")  -> {"t1232AA55", "z", "\a"}
//   Feed("t12"), Feed("30\r") -> {}, then {"t1230"}
//   Feed("t123\x01" "0\r\r")  -> {""}: the line with 0x01 dropped, then an empty line
//
// ParseSlcanLine tells what a line is. A frame is taken when its identifier,
// length and data are well formed; what follows the data is the adapter's
// time stamp when it is exactly 4 or 8 hex digits (what they count is the
// firmware's: see SlcanStamps.h), and otherwise trailing characters (a
// firmware's extra digit, a stamp of another length), which are ignored and
// counted:
//
//   "t1232AA55"          -> Frame, standard 0x123, AA 55
//   "t1232AA55EA5F"      -> Frame, the same, stamp 0xEA5F of 4 digits
//   "t1232AA550001E240"  -> Frame, the same, stamp 0x0001E240 of 8 digits
//   "t1232AA55EA5F0"     -> Frame, the same, no stamp, 5 trailing characters
//   "T18FEF1000"         -> Frame, extended 0x18FEF100, no data
//   "r1234", "R000001230" -> RemoteFrame (a request, length as asked for)
//   "d1239112233445566778899AABBCC" -> FdFrame (a CAN FD firmware's, 12 bytes)
//   "t12G0", "t1232AA5"  -> BadFrame
//   "z", "Z"             -> Sent (a frame command done)
//   ""                   -> Done (CR: a command done)
//   "\a"                 -> Refused (BEL)
//   "F24"                -> Status, flags byte 0x24
//   "V1013"              -> Version
//   anything else        -> Text (such as a firmware's own answer to V)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/CanFrame.h"

namespace zarnsim::slcan {

// The longest line taken: a firmware's answer to V (CANable 2.x's is its
// git description and remote URL, of any length; CANable 2.5's about 180
// characters), a CAN FD frame of 64 bytes with its stamp (147).
inline constexpr size_t kMaxLineLength = 255;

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

// The adapter's time stamp after a frame's data, as written: 4 or 8 hex digits.
struct SlcanStamp {
    uint32_t value = 0;
    uint8_t digits = 0;
    bool operator==(const SlcanStamp& other) const {
        return value == other.value && digits == other.digits;
    }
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
    CanFrame frame;                  // Frame and RemoteFrame
    std::optional<SlcanStamp> stamp; // Frame and RemoteFrame: the adapter's time stamp
    size_t trailing = 0;             // Frame and RemoteFrame: characters after it, ignored
    uint8_t status = 0;              // Status: the flags byte
};

SlcanLine ParseSlcanLine(std::string_view line);

} // namespace zarnsim::slcan
