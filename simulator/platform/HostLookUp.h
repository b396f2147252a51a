// A host name looked up to its IPv4 address on a thread of its own (a
// LibraryThread, so that the library's code stays loaded while it runs): a
// look-up can block far longer than a caller may wait. The result is shared,
// so the caller can give up waiting and the thread still ends when the
// look-up does.
//
//   auto lookup = HostLookUp::Begin("pi.local", LookUpHost);
//   lookup->WaitFor(3 s)  -> true once done; lookup->Found(), lookup->Address()
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zarnsim::net {

// A host name to its IPv4 address (network order); false when unknown.
using Resolver = std::function<bool(const std::string& host, uint32_t& ipv4)>;

// The system's look-up (getaddrinfo).
bool LookUpHost(const std::string& host, uint32_t& ipv4);

class HostLookUp {
  public:
    // Starts looking `host` up; null when no thread could be made.
    static std::shared_ptr<HostLookUp> Begin(const std::string& host, const Resolver& resolve);

    // Waits up to waitNs; true once the look-up is done.
    bool WaitFor(uint64_t waitNs);
    bool Done();
    // Once done: whether the name was found, and its address (network order).
    bool Found();
    uint32_t Address();

  private:
    void Finish(bool found, uint32_t address);

    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_found = false;
    uint32_t m_address = 0;
};

} // namespace zarnsim::net
