// The bytes of a link to a real bus, whatever carries them: a TCP connection
// to a socketcand server (TcpTransport.h), an slcan adapter's COM port
// (SerialTransport.h), or a test's stand-in. One thread uses it (the link's,
// link/LinkRunner.h), and sleeps in Wait until there is something to read, it
// is woken, or its deadline comes; Wake is the only call from other threads,
// and works whether the link is open or not.
//
//   transport.Prepare()               -> "" (the wake-up is ready), else why not
//   transport.Open(t, t + 3 s, stop)  -> "" when open by then, else why not
//                                        ("connection refused", "the port does not exist")
//   transport.Write("C\r")            -> false: the link failed; FailReason() says how
//   transport.Wait(1 s)               -> Readable: Read(buffer) -> "\r"
//   transport.Wake()                  (another thread: the Wait returns Woken)
//   transport.Close()
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace zarnsim::net {

class LinkTransport {
  public:
    enum class Event { Readable, Woken, TimedOut, Failed };

    virtual ~LinkTransport() = default;

    // Once, before the link's thread starts: what Wake needs (a wake socket,
    // an event). Empty when ready, else why not.
    virtual std::string Prepare() = 0;

    // Opens the link by deadlineNs (the library's clock), waiting no longer,
    // and giving up at a wake-up once stopAsked() says so. Empty when open,
    // else why not.
    using StopAsked = std::function<bool()>;
    virtual std::string Open(uint64_t nowNs, uint64_t deadlineNs, const StopAsked& stopAsked) = 0;
    virtual void Close() = 0;

    // Waits up to waitNs for bytes to read or a wake-up, meanwhile writing
    // out what a write left waiting. While closed, waits for a wake-up only.
    virtual Event Wait(uint64_t waitNs) = 0;
    // What can be read now: the count, 0 for none, -1 when the link failed.
    virtual int Read(char* buffer, size_t size) = 0;
    // Whether a write is taken now whole (a socket whose last write is still
    // going out is not ready; the next waits in the writer's queue).
    virtual bool ReadyToWrite() const = 0;
    // False when the link failed (or a write did not go out in time).
    virtual bool Write(const char* data, size_t size) = 0;
    // Whether the link still answers for its state: an unplugged USB
    // adapter's reads may just time out.
    virtual bool Alive() = 0;
    // How the link failed, for "connection lost (<reason>)": the first
    // reason since the last Open.
    const std::string& FailReason() const { return m_failReason; }
    // Faults the link met but lived through (a serial port's overruns), for
    // the summary at the end: "" when none, else ", 2 port overruns".
    virtual std::string FaultsText() const { return ""; }

    // From any thread: the Wait under way (or the next) returns Woken.
    virtual void Wake() = 0;

  protected:
    void Fail(std::string reason) {
        if (m_failReason.empty()) {
            m_failReason = std::move(reason);
        }
    }
    void ClearFailure() { m_failReason.clear(); }

  private:
    std::string m_failReason;
};

// Makes a link's transport in place of the kind's own: a test's stand-in,
// or a benchmark's.
using TransportMaker = std::function<std::unique_ptr<LinkTransport>()>;

} // namespace zarnsim::net
