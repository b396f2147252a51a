#include "simulator/tests/support/StandInTransport.h"

#include "simulator/platform/SerialTransport.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace zarnsim::test {

class StandInTransport : public net::LinkTransport {
  public:
    explicit StandInTransport(std::shared_ptr<FarEnd> peer) : m_peer(std::move(peer)) {
        std::lock_guard<std::mutex> hold(m_peer->m_lock);
        ++m_peer->m_alive;
    }
    ~StandInTransport() override {
        std::lock_guard<std::mutex> hold(m_peer->m_lock);
        --m_peer->m_alive;
    }

    std::string Prepare() override { return ""; }

    std::string Open(uint64_t, uint64_t, const StopAsked&) override {
        std::lock_guard<std::mutex> hold(m_peer->m_lock);
        ClearFailure();
        if (m_peer->m_unplugged) {
            return "the port does not exist";
        }
        if (!m_peer->m_refusal.empty()) {
            return m_peer->m_refusal;
        }
        ++m_peer->m_opens;
        m_open = true;
        m_peer->m_toRead = m_peer->greeting;
        return "";
    }
    void Close() override {
        std::lock_guard<std::mutex> hold(m_peer->m_lock);
        m_open = false;
    }

    Event Wait(uint64_t waitNs) override {
        std::unique_lock<std::mutex> hold(m_peer->m_lock);
        m_peer->m_waiting = true;
        m_peer->m_changed.wait_for(hold, std::chrono::nanoseconds(waitNs), [&] {
            return m_woken || (m_open && (!m_peer->m_toRead.empty() || m_peer->m_unplugged));
        });
        m_peer->m_waiting = false;
        if (m_woken) {
            m_woken = false;
            return Event::Woken;
        }
        if (m_open && m_peer->m_unplugged) {
            Fail("a read failed");
            return Event::Failed;
        }
        return m_open && !m_peer->m_toRead.empty() ? Event::Readable : Event::TimedOut;
    }
    int Read(char* buffer, size_t size) override {
        std::lock_guard<std::mutex> hold(m_peer->m_lock);
        if (m_peer->m_unplugged) {
            Fail("a read failed");
            return -1;
        }
        const size_t got = std::min(size, m_peer->m_toRead.size());
        m_peer->m_toRead.copy(buffer, got);
        m_peer->m_toRead.erase(0, got);
        return static_cast<int>(got);
    }
    bool ReadyToWrite() const override { return true; }
    bool Write(const char* data, size_t size) override {
        std::unique_lock<std::mutex> hold(m_peer->m_lock);
        if (m_peer->m_takesNoBytes) {
            // As a port whose adapter takes nothing: the write's wait runs out.
            m_peer->m_changed.wait_for(hold, std::chrono::milliseconds(net::kWriteWaitMs),
                                       [&] { return !m_peer->m_takesNoBytes; });
            if (m_peer->m_takesNoBytes) {
                Fail("a write did not go out in time");
                return false;
            }
        }
        if (m_peer->m_unplugged) {
            Fail("a write failed");
            return false;
        }
        const std::string piece(data, size);
        m_peer->m_written += piece;
        if (m_peer->answer) {
            m_peer->m_toRead += m_peer->answer(piece);
        }
        m_peer->m_changed.notify_all();
        return true;
    }
    bool Alive() override {
        std::lock_guard<std::mutex> hold(m_peer->m_lock);
        if (m_peer->m_unplugged) {
            Fail("the port no longer answers");
        }
        return !m_peer->m_unplugged;
    }
    void Wake() override {
        std::lock_guard<std::mutex> hold(m_peer->m_lock);
        m_woken = true;
        m_peer->m_changed.notify_all();
    }

  private:
    std::shared_ptr<FarEnd> m_peer;
    bool m_open = false;
    bool m_woken = false;
};

void FarEnd::Send(const std::string& bytes) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_toRead += bytes;
    m_changed.notify_all();
}

std::string FarEnd::Written() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_written;
}

void FarEnd::ClearWritten() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_written.clear();
}

void FarEnd::RefuseOpens(const std::string& reason) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_refusal = reason;
}

void FarEnd::Unplug() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_unplugged = true;
    m_changed.notify_all();
}

void FarEnd::Plug() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_unplugged = false;
    m_toRead.clear();
    m_changed.notify_all();
}

void FarEnd::TakeNoBytes(bool none) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_takesNoBytes = none;
    m_changed.notify_all();
}

int FarEnd::Opens() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_opens;
}

bool FarEnd::Drained() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_toRead.empty() && m_waiting;
}

int FarEnd::TransportsAlive() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_alive;
}

net::TransportMaker FarEnd::Maker() {
    std::shared_ptr<FarEnd> self = shared_from_this();
    return [self] { return std::make_unique<StandInTransport>(self); };
}

std::string SocketcandServerAnswers(const std::string& written) {
    if (written.compare(0, 7, "< open ") == 0 || written == "< rawmode >") {
        return "< ok >";
    }
    if (written == "< echo >") {
        return "< echo >";
    }
    return "";
}

std::string LawicelAnswers(const std::string& written) {
    switch (written.empty() ? ' ' : written[0]) {
    case 'V':
        return "V1013\r";
    case 'v':
        return "\a";
    case 'N':
        return "NA123\r";
    case 'F':
        return "F00\r";
    case 't':
    case 'r':
        return "z\r";
    case 'T':
    case 'R':
        return "Z\r";
    default:
        return "\r";
    }
}

} // namespace zarnsim::test
