// The thread that owns an slcan adapter's COM port from the library's Open to
// its Close and runs the adapter's conversation (slcan/AdapterSession.h) on
// it: the open (C, V, the rate) within 3 s, the channel opened (O or L) and
// closed (C) as the bus wants it, received frames handed to the bus, the
// library's frames written, the status polled. An adapter unplugged while
// open (a read or a write fails, or the port no longer answers for its state)
// is looked for again every second, the outage and the frames not sent
// meanwhile said, as for a joined server. Nothing here makes the demo's thread
// wait for the port but Start.
//
//   AdapterLink link(clock, log, {"COM5", "\\\\.\\COM5", 115200, 500000, false});
//   link.Start(exchange) -> true once the adapter answered V and took the rate;
//                           false (said as "slcan COM5: <reason>") when the port does
//                           not exist, is in use, or nothing on it answers V
//   link.Stop()          -> the channel closed (C), the port closed, the thread ended
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "simulator/adapter/AdapterExchange.h"
#include "simulator/bus/LinkStart.h"
#include "simulator/platform/LibraryThread.h"
#include "simulator/platform/SerialPort.h"

namespace zarnsim {

class AdapterLink {
  public:
    using Clock = std::function<uint64_t()>;
    using Log = std::function<void(const std::string&)>;
    using PortMaker = std::function<std::unique_ptr<net::SerialPort>()>;
    static constexpr uint64_t kRetryNs = 1'000'000'000;
    // The longest a read waits: the latency with which the library's frames
    // go out and Stop is noticed.
    static constexpr unsigned kReadWaitMs = 10;

    struct Setup {
        std::string name; // "COM5", as configured, for what is said
        std::string path; // what opens it: "\\.\COM5"
        uint32_t baud = 115200;
        uint32_t bitRate = 500000;
        bool listenOnly = false;
    };

    // `makePort` makes the port (the system's unless given; tests give their
    // own, for faults a port cannot be made to show).
    AdapterLink(Clock clock, Log log, Setup setup, PortMaker makePort = {});
    ~AdapterLink();
    AdapterLink(const AdapterLink&) = delete;
    AdapterLink& operator=(const AdapterLink&) = delete;

    bool Start(AdapterExchange& exchange);
    void Stop();

  private:
    class Loop;

    void Say(const std::string& text) const;

    Clock m_clock;
    Log m_log;
    const Setup m_setup;
    PortMaker m_makePort;
    net::LibraryThread m_thread;
    std::atomic<bool> m_stop{false};
    LinkStart m_start; // the thread's word to Start: open, or why not
};

} // namespace zarnsim
