// A serial port as a link's transport: an slcan adapter's COM port on Windows
// (CreateFileA on "\\.\COM5"; under Wine the prefix's dosdevices/com5 link,
// to a pseudo-terminal in the tests), a tty on POSIX. Opened 8N1 without
// flow control of any kind, DTR and RTS on, its timeouts set before the
// first write. The link's thread sleeps in Wait until a byte comes or it is
// woken: on Windows a pending overlapped read of one byte and a wake event in
// one WaitForMultipleObjects, the rest read as the driver counts it; on POSIX
// poll on the tty and a wake socket. A write is judged by its completion
// within kWriteWaitMs; the port's error bits (overruns, framing, parity) are
// counted.
//
//   auto port = MakeSerialTransport("\\\\.\\COM5", 115200);
//   port->Prepare() -> ""; port->Open(t, t + 3 s, stop) -> "" or "the port does not exist",
//   "the port is in use by another program", "cannot open the port (error 31)"
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "simulator/platform/LinkTransport.h"

namespace zarnsim::net {

// The longest a write may take before the adapter counts as gone.
constexpr unsigned kWriteWaitMs = 1000;

std::unique_ptr<LinkTransport> MakeSerialTransport(const std::string& path, uint32_t baud);

// Why a port did not open, from the system's error.
enum class PortError { None, NoSuchPort, InUse, Other };
std::string PortOpenText(PortError error, int code);

// The port's error bits counted: "" when none, else
// "; the port's errors: 2 overruns, 1 framing error".
struct PortErrors {
    uint64_t overruns = 0; // the driver's or the UART's buffer overran: bytes lost
    uint64_t framing = 0;
    uint64_t parity = 0;
    uint64_t breaks = 0;
    std::string Text() const;
};

} // namespace zarnsim::net
