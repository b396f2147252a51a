#include "simulator/platform/HostLookUp.h"

#include <chrono>

#include "simulator/platform/LibraryThread.h"
#include "simulator/platform/Sockets.h"

namespace zarnsim::net {

bool LookUpHost(const std::string& host, uint32_t& ipv4) {
    SocketsInUse sockets;
    sockets.Start();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const bool found = getaddrinfo(host.c_str(), nullptr, &hints, &result) == 0 &&
                       result != nullptr && result->ai_addrlen >= sizeof(sockaddr_in);
    if (found) {
        ipv4 = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    }
    if (result != nullptr) {
        freeaddrinfo(result);
    }
    sockets.End();
    return found;
}

std::shared_ptr<HostLookUp> HostLookUp::Begin(const std::string& host, const Resolver& resolve) {
    auto lookup = std::make_shared<HostLookUp>();
    LibraryThread thread;
    if (!thread.Start([lookup, host, resolve] {
            uint32_t address = 0;
            const bool found = resolve(host, address);
            lookup->Finish(found, address);
        })) {
        return nullptr;
    }
    thread.Detach();
    return lookup;
}

void HostLookUp::Finish(bool found, uint32_t address) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_found = found;
    m_address = address;
    m_finished = true;
    m_done.notify_all();
}

bool HostLookUp::WaitFor(uint64_t waitNs) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_done.wait_for(hold, std::chrono::nanoseconds(waitNs), [this] { return m_finished; });
}

bool HostLookUp::Done() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_finished;
}

bool HostLookUp::Found() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_found;
}

uint32_t HostLookUp::Address() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_address;
}

} // namespace zarnsim::net
