#include "simulator/joined/SocketcandClient.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "simulator/bus/LinkOutage.h"
#include "simulator/joined/ServerSession.h"
#include "simulator/platform/LibraryThread.h"
#include "simulator/platform/PendingWrite.h"
#include "simulator/platform/Sockets.h"

namespace zarnsim::socketcand {

using namespace net;

namespace {

// The longest the thread waits in select without a deadline of its own; the
// library's frames and Stop wake it at once.
constexpr uint64_t kLongestWaitNs = 1'000'000'000;
constexpr size_t kReceiveBytes = 4096;
// The library's frames wait for the socket in the session up to this many;
// a server that stops reading makes the next ones dropped.
constexpr size_t kMaxPendingWrites = 4096;

// A host name looked up on a thread of its own (a LibraryThread, so the
// library's code stays loaded while it runs), which may outlive the wait for
// it: the result is shared, and the thread ends when the look-up does.
struct Lookup {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool found = false;
    sockaddr_in address{};
};

void LookUp(const std::shared_ptr<Lookup>& lookup, const std::string& host,
            const SocketcandClient::Resolver& resolve) {
    uint32_t address = 0;
    const bool found = resolve(host, address);
    std::lock_guard<std::mutex> hold(lookup->lock);
    lookup->address.sin_addr.s_addr = address;
    lookup->found = found;
    lookup->finished = true;
    lookup->done.notify_all();
}

// Starts a look-up; null when no thread could be made.
std::shared_ptr<Lookup> BeginLookUp(const std::string& host,
                                    const SocketcandClient::Resolver& resolve) {
    auto lookup = std::make_shared<Lookup>();
    LibraryThread thread;
    if (!thread.Start([lookup, host, resolve] { LookUp(lookup, host, resolve); })) {
        return nullptr;
    }
    thread.Detach();
    return lookup;
}

std::string ConnectFailure(int error) {
    return IsRefused(error) ? "connection refused"
                            : "cannot connect (error " + std::to_string(error) + ")";
}

} // namespace

struct SocketcandClient::Resolved {
    std::string where; // "HOST:PORT" as configured
    std::string host;  // looked up again while reconnecting when a name
    bool isName = false;
    sockaddr_in address{};
    std::string bus;
};

// One run of the client's thread: connection attempts, the link's session,
// the frames both ways and the counts for the closing summary.
class SocketcandClient::Loop {
  public:
    Loop(SocketcandClient& client, Resolved resolved, ClientExchange& exchange, uint64_t openEndNs)
        : m_client(client), m_target(std::move(resolved)), m_exchange(exchange),
          m_openEndNs(openEndNs) {}

    void Run();

  private:
    bool Connected() const { return m_session.has_value(); }
    void StartAttempt(uint64_t nowNs);
    void LookUpAgain();
    void SendOutgoing();
    bool KeepLink(uint64_t nowNs);
    uint64_t NextDeadlineNs() const;
    bool WaitForSocket(uint64_t nowNs, bool& readable, bool& writable, bool& failed);
    void FinishConnect(uint64_t nowNs, bool failed);
    void Receive(uint64_t nowNs);
    void Joined(uint64_t nowNs);
    void Lose(uint64_t nowNs, std::string reason);
    void CloseLink();
    std::string Summary(uint64_t endNs) const;

    SocketcandClient& m_client;
    Resolved m_target;
    ClientExchange& m_exchange;
    const uint64_t m_openEndNs;

    // The attempt or connection under way.
    Socket m_socket = kNoSocket;
    uint64_t m_linkEndNs = 0; // the connect and the handshake must be done by then
    std::optional<ServerSession> m_session;
    PendingWrite m_out;

    bool m_joined = false;      // the first handshake succeeded
    bool m_firstFailed = false; // before it: Start is told why, the thread ends
    uint32_t m_connection = 0;  // counts the successful handshakes
    uint64_t m_nextAttemptNs = 0;
    LinkOutage m_outage; // lost while joined, not yet back

    // A name looked up again while the link is down; one at a time.
    std::shared_ptr<Lookup> m_lookup;

    uint64_t m_notRead = 0;    // while connected, as the server did not read
    bool m_notReading = false; // said once per stall
    uint64_t m_received = 0;
    uint64_t m_skippedRemote = 0;
    uint64_t m_skippedError = 0;
    uint64_t m_skippedLong = 0;
    std::vector<CanFrame> m_outgoing;
    std::vector<ServerFrame> m_frames;
};

void SocketcandClient::Loop::Run() {
    while (!m_client.m_thread.StopAsked() && !m_firstFailed) {
        uint64_t nowNs = m_client.m_clock();
        if (m_socket == kNoSocket && nowNs >= m_nextAttemptNs) {
            StartAttempt(nowNs);
            continue;
        }
        SendOutgoing();
        if (!KeepLink(nowNs)) {
            continue;
        }
        bool readable = false;
        bool writable = false;
        bool failed = false;
        if (!WaitForSocket(nowNs, readable, writable, failed)) {
            continue;
        }
        nowNs = m_client.m_clock();
        if (!Connected()) {
            if (writable || failed) {
                FinishConnect(nowNs, failed);
            }
        } else if (readable) {
            Receive(nowNs);
        }
    }
    const uint64_t endNs = m_client.m_clock();
    CloseLink();
    if (m_joined) {
        m_client.m_log(Summary(endNs));
    }
}

// A new attempt: at once for the first, then every kRetryNs.
void SocketcandClient::Loop::StartAttempt(uint64_t nowNs) {
    m_nextAttemptNs = nowNs + kRetryNs;
    if (m_outage.Down()) {
        LookUpAgain();
    }
    m_linkEndNs = m_joined ? nowNs + kOpenNs : m_openEndNs;
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_socket == kNoSocket || !SetNonBlocking(m_socket)) {
        Lose(nowNs, "no socket (error " + std::to_string(LastError()) + ")");
        return;
    }
    if (connect(m_socket, reinterpret_cast<const sockaddr*>(&m_target.address),
                sizeof m_target.address) != 0 &&
        !LastCallInProgress()) {
        Lose(nowNs, ConnectFailure(LastError()));
    }
}

// While the link is down, a host name is looked up again (a server that came
// back with another address is found); meanwhile the last address is tried.
void SocketcandClient::Loop::LookUpAgain() {
    if (!m_target.isName) {
        return;
    }
    if (m_lookup) {
        std::lock_guard<std::mutex> hold(m_lookup->lock);
        if (!m_lookup->finished) {
            return;
        }
        if (m_lookup->found) {
            m_target.address.sin_addr = m_lookup->address.sin_addr;
        }
    }
    m_lookup = BeginLookUp(m_target.host, m_client.m_resolve);
}

// The library's frames: to the server in raw mode; during an outage they
// are counted for the outage, and while the server does not read (its
// writes pile up) they are dropped, counted apart and said.
void SocketcandClient::Loop::SendOutgoing() {
    m_exchange.TakeOutgoing(m_outgoing);
    for (const CanFrame& frame : m_outgoing) {
        if (!Connected() || !m_session->Raw()) {
            m_outage.NotSent();
            continue;
        }
        if (m_session->PendingWrites() >= kMaxPendingWrites) {
            ++m_notRead;
            if (!m_notReading) {
                m_notReading = true;
                m_client.m_log("socketcand " + m_target.where + ": the server does not read (" +
                               std::to_string(kMaxPendingWrites) +
                               " commands waiting); the library's frames are dropped");
            }
            continue;
        }
        m_session->Send(frame);
    }
    if (Connected() && m_notReading && m_session->PendingWrites() < kMaxPendingWrites / 2) {
        m_notReading = false; // it reads again: a new stall is said again
    }
}

// The session's deadlines and what it has to write; false when the link was
// lost.
bool SocketcandClient::Loop::KeepLink(uint64_t nowNs) {
    if (!Connected()) {
        if (m_socket != kNoSocket && nowNs >= m_linkEndNs) {
            Lose(nowNs, "no connection within 3 s");
            return false;
        }
        return true;
    }
    m_session->Tick(nowNs);
    if (!m_session->Failed() && !m_out.Flush(m_socket, [this](std::string& piece) {
            return m_session->NextWrite(piece);
        })) {
        Lose(nowNs, "the connection broke");
        return false;
    }
    if (m_session->Failed()) {
        Lose(nowNs, m_session->FailReason());
        return false;
    }
    return true;
}

// When the loop must look again without being woken: the next attempt, the
// link's deadline, the session's next check.
uint64_t SocketcandClient::Loop::NextDeadlineNs() const {
    if (m_socket == kNoSocket) {
        return m_nextAttemptNs;
    }
    return Connected() ? m_session->NextCheckNs() : m_linkEndNs;
}

// Waits for the socket, the wake socket (the library's frames, Stop) or the
// next deadline; false when the link's socket has nothing.
bool SocketcandClient::Loop::WaitForSocket(uint64_t nowNs, bool& readable, bool& writable,
                                           bool& failed) {
    fd_set readSet;
    fd_set writeSet;
    fd_set failSet;
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    FD_ZERO(&failSet);
    const Socket wake = m_client.m_thread.WakeHandle();
    FD_SET(wake, &readSet);
    Socket highest = wake;
    if (m_socket != kNoSocket) {
        if (Connected()) {
            FD_SET(m_socket, &readSet);
            if (!m_out.Idle()) {
                FD_SET(m_socket, &writeSet);
            }
        } else {
            // Connecting: done when writable; Winsock says a failure in the fail set.
            FD_SET(m_socket, &writeSet);
            FD_SET(m_socket, &failSet);
        }
        highest = m_socket > highest ? m_socket : highest;
    }
    const uint64_t deadlineNs = NextDeadlineNs();
    uint64_t waitNs = deadlineNs > nowNs ? deadlineNs - nowNs : 0;
    waitNs = waitNs < kLongestWaitNs ? waitNs : kLongestWaitNs;
    timeval wait{static_cast<long>(waitNs / 1'000'000'000),
                 static_cast<long>(waitNs % 1'000'000'000 / 1000)};
    if (select(SelectWidth(highest), &readSet, &writeSet, &failSet, &wait) <= 0) {
        return false;
    }
    if (FD_ISSET(wake, &readSet)) {
        m_client.m_thread.DrainWakes();
    }
    if (m_socket == kNoSocket) {
        return false;
    }
    readable = FD_ISSET(m_socket, &readSet);
    writable = FD_ISSET(m_socket, &writeSet);
    failed = FD_ISSET(m_socket, &failSet);
    return readable || writable || failed;
}

void SocketcandClient::Loop::FinishConnect(uint64_t nowNs, bool failed) {
    int error = 0;
    socklen_t size = sizeof error;
    getsockopt(m_socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
    if (error != 0 || failed) {
        Lose(nowNs, ConnectFailure(error));
        return;
    }
    const int on = 1;
    setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    m_session.emplace(m_target.bus, nowNs, m_linkEndNs);
}

void SocketcandClient::Loop::Receive(uint64_t nowNs) {
    char buffer[kReceiveBytes];
    const int got = static_cast<int>(recv(m_socket, buffer, sizeof buffer, 0));
    if (got == 0 || (got < 0 && !LastCallWouldBlock())) {
        Lose(nowNs, got == 0 ? "the server closed the connection" : "the connection broke");
        return;
    }
    if (got < 0) {
        return;
    }
    const bool wasRaw = m_session->Raw();
    m_session->Received(std::string_view(buffer, static_cast<size_t>(got)), nowNs);
    if (!wasRaw && m_session->Raw()) {
        Joined(nowNs);
    }
    m_session->TakeFrames(m_frames);
    for (ServerFrame& frame : m_frames) {
        frame.connection = m_connection;
        m_exchange.Deliver(frame);
    }
    m_received += m_frames.size();
}

// A handshake done: the first tells Start, a later one ends an outage.
void SocketcandClient::Loop::Joined(uint64_t nowNs) {
    ++m_connection;
    if (!m_joined) {
        m_joined = true;
        m_client.m_start.Up();
    } else if (m_outage.Down()) {
        m_client.m_log("socketcand " + m_target.where + ": " + m_outage.Back(nowNs));
    }
}

// The end of an attempt or a connection: before the first handshake it ends
// the thread with the reason for Start.
void SocketcandClient::Loop::Lose(uint64_t nowNs, std::string reason) {
    CloseLink();
    if (!m_joined) {
        m_firstFailed = true;
        m_client.m_start.Fail(std::move(reason));
        return;
    }
    const std::string said = m_outage.Lose(nowNs, "connection lost (" + reason + ")");
    if (!said.empty()) {
        m_client.m_log("socketcand " + m_target.where + ": " + said);
    }
}

void SocketcandClient::Loop::CloseLink() {
    if (m_session) {
        m_skippedRemote += m_session->RemoteFramesSkipped();
        m_skippedError += m_session->ErrorFramesSkipped();
        m_skippedLong += m_session->LongFramesSkipped();
    }
    if (m_socket != kNoSocket) {
        CloseSocket(m_socket);
    }
    m_socket = kNoSocket;
    m_session.reset();
    m_out.Clear();
    m_notReading = false;
}

std::string SocketcandClient::Loop::Summary(uint64_t endNs) const {
    std::string text = "socketcand " + m_target.where + ": left, " + std::to_string(m_received) +
                       " frames received";
    text += m_outage.StillDown(endNs, "the connection down");
    if (m_notRead != 0) {
        text += ", " + std::to_string(m_notRead) +
                " of the library's frames dropped as the server did not read";
    }
    text += "; skipped: " + std::to_string(m_skippedRemote) + " remote frames, " +
            std::to_string(m_skippedError) + " error frames, " + std::to_string(m_skippedLong) +
            " with more than 8 data bytes; " + std::to_string(m_exchange.InboxDropped()) +
            " lost as the library's queue was full";
    return text;
}

bool SocketcandClient::LookUpHost(const std::string& host, uint32_t& ipv4) {
#ifdef _WIN32
    WSADATA data;
    const bool started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
#endif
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
#ifdef _WIN32
    if (started) {
        WSACleanup();
    }
#endif
    return found;
}

SocketcandClient::SocketcandClient(Clock clock, Log log, Target target, Resolver resolve)
    : m_clock(std::move(clock)), m_log(std::move(log)), m_target(std::move(target)),
      m_resolve(resolve ? std::move(resolve) : Resolver(LookUpHost)) {}

SocketcandClient::~SocketcandClient() {
    Stop();
}

bool SocketcandClient::Start(ClientExchange& exchange) {
    const Target& target = m_target;
    Stop();
    const uint64_t openEndNs = m_clock() + kOpenNs;
    Resolved resolved;
    resolved.where = target.host + ":" + std::to_string(target.port);
    resolved.host = target.host;
    resolved.bus = target.bus;
    const auto fail = [&](const std::string& reason) {
        m_log("socketcand " + resolved.where + ": " + reason);
        Stop();
        return false;
    };
    if (!m_thread.StartSockets()) {
        return fail("Winsock did not start");
    }
    resolved.address.sin_family = AF_INET;
    if (inet_pton(AF_INET, target.host.c_str(), &resolved.address.sin_addr) != 1) {
        resolved.isName = true;
        const std::shared_ptr<Lookup> lookup = BeginLookUp(target.host, m_resolve);
        if (!lookup) {
            return fail("no thread for the name look-up");
        }
        std::unique_lock<std::mutex> hold(lookup->lock);
        const uint64_t nowNs = m_clock();
        const uint64_t leftNs = nowNs < openEndNs ? openEndNs - nowNs : 0;
        lookup->done.wait_for(hold, std::chrono::nanoseconds(leftNs),
                              [&] { return lookup->finished; });
        if (!lookup->finished) {
            return fail("the name look-up took longer than 3 s");
        }
        if (!lookup->found) {
            return fail("unknown host name");
        }
        resolved.address.sin_addr = lookup->address.sin_addr;
    }
    resolved.address.sin_port = htons(target.port);

    m_start.Begin();
    m_exchange = &exchange;
    exchange.SetClientWake([this] { m_thread.Wake(); });
    if (!m_thread.Start(
            [this, resolved, &exchange, openEndNs] { Run(resolved, &exchange, openEndNs); })) {
        exchange.SetClientWake(nullptr);
        return fail("no thread for the client");
    }
    // The thread keeps the deadline itself; the wait's own bound is a safety net.
    const std::optional<std::string> failed =
        m_start.Wait(kOpenNs + kRetryNs, "no connection within 3 s");
    return !failed || fail(*failed);
}

void SocketcandClient::Stop() {
    m_thread.Stop();
    if (m_exchange != nullptr) {
        m_exchange->SetClientWake(nullptr);
        m_exchange = nullptr;
    }
}

void SocketcandClient::Run(Resolved resolved, ClientExchange* exchange, uint64_t openEndNs) {
    Loop(*this, std::move(resolved), *exchange, openEndNs).Run();
}

} // namespace zarnsim::socketcand
