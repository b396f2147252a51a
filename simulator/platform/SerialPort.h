// A serial port opened 8N1 without flow control at a given baud rate: a COM
// port on Windows (CreateFileA on "\\.\COM5"; under Wine the prefix's
// dosdevices/com5 link, to a pseudo-terminal in the tests), a tty on POSIX.
// Reads wait a bounded time; a read or write that fails, or a port that no
// longer answers for its state, means the adapter is gone (unplugged).
//
//   auto port = OpenSystemSerialPort();
//   port->Open("\\\\.\\COM5", 115200) -> {PortError::None}
//   port->Read(buffer, size, 10)       -> bytes read; 0 after 10 ms without any; -1: gone
//   port->Write("V\r", 2)              -> false: gone (the count written is not trusted:
//                                         Wine reports 0 for bytes that went out)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zarnsim::net {

enum class PortError { None, NoSuchPort, InUse, Other };

struct PortOpen {
    PortError error = PortError::None;
    int code = 0; // the system's error number
};

class SerialPort {
  public:
    virtual ~SerialPort() = default;
    virtual PortOpen Open(const std::string& path, uint32_t baud) = 0;
    // Waits up to timeoutMs for bytes: how many were read, 0 for none, -1
    // when the port failed.
    virtual int Read(char* buffer, size_t size, unsigned timeoutMs) = 0;
    virtual bool Write(const char* data, size_t size) = 0;
    // Whether the port still answers for its state (an unplugged USB adapter
    // does not, though its reads may just time out).
    virtual bool Alive() = 0;
    virtual void Close() = 0;
};

std::unique_ptr<SerialPort> MakeSystemSerialPort();

// "the port does not exist", "the port is in use by another program",
// "cannot open the port (error 31)"
std::string PortOpenText(const PortOpen& open);

} // namespace zarnsim::net
