/*
 * Connects to a socketcand server on a thread of its own and carries frames both ways between it
 * and the library's RemoteExchange. Start first resolves the host, using a detached look-up thread
 * unless the host is a dotted IPv4 address. It then runs Run and waits until Run tells Joined or
 * Failed through m_outcome, m_lock and m_told. Run makes a non-blocking connect and gives the
 * connected socket to a RemoteSession. Once that session reaches raw mode, Run delivers the
 * session's frames and sends the library's. A loss before the first join ends Run with a reason
 * for Start; a later loss is retried every kRetryNs and the outage is logged.
 */
#include "simulator/socketcand/SocketcandClient.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "simulator/socketcand/RemoteSession.h"
#include "simulator/socketcand/Sockets.h"

namespace zarnsim::socketcand {

using namespace net;

namespace {

// How long the thread sleeps in select at most: the latency with which the
// library's frames go out and a Stop is noticed.
constexpr long kWakeUpMicroseconds = 5000;
// One recv takes at most this many bytes, and the session is given whatever part of a line came.
constexpr size_t kReceiveBytes = 4096;
// The library's frames wait for the socket in the session up to this many.
constexpr size_t kMaxPendingWrites = 4096;

// "1.25 s"
std::string SecondsText(uint64_t ns) {
    // Two decimals of seconds, truncated: 1,259,000,000 ns gives "1.25 s".
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%02llu s",
                  static_cast<unsigned long long>(ns / 1000000000ull),
                  static_cast<unsigned long long>(ns % 1000000000ull / 10000000ull));
    return text;
}

// A host name looked up on a thread of its own, which may outlive the wait
// for it: the result is shared, and the thread ends when the look-up does.
struct Lookup {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool found = false;
    sockaddr_in address{};
};

// The shared_ptr and the copied host keep the look-up's data alive after Start stops waiting.
// Winsock is started and cleaned up inside this thread, and cleanup runs only if the start
// succeeded.
void LookUp(std::shared_ptr<Lookup> lookup, std::string host) {
#ifdef _WIN32
    WSADATA data;
    const bool started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
#endif
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    // Only IPv4 is asked for, and the result must be at least a sockaddr_in before it is copied.
    const bool found = getaddrinfo(host.c_str(), nullptr, &hints, &result) == 0 &&
                       result != nullptr && result->ai_addrlen >= sizeof(sockaddr_in);
    // The lock is held while address, found and finished are set, so the waiter sees all three
    // together.
    std::lock_guard<std::mutex> hold(lookup->lock);
    if (found) {
        lookup->address = *reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    }
    if (result != nullptr) {
        freeaddrinfo(result);
    }
#ifdef _WIN32
    if (started) {
        WSACleanup();
    }
#endif
    lookup->found = found;
    lookup->finished = true;
    lookup->done.notify_all();
}

// What one connection attempt has: its socket, and once connected its session.
struct Link {
    Socket socket = kNoSocket;
    uint64_t endNs = 0; // the connect and the handshake must be done by then
    std::optional<RemoteSession> session;
    std::string pending; // the rest of a command being written
    size_t written = 0;

    // Clears everything so the next attempt starts with no session and no half-written command.
    // closeLink reads the session's counters before this is called.
    void Close() {
        if (socket != kNoSocket) {
            CloseSocket(socket);
        }
        socket = kNoSocket;
        session.reset();
        pending.clear();
        written = 0;
    }
};

// Writes what can go without blocking; false when the connection failed.
bool Flush(Link& link) {
    // When the current command is fully written, the next one is taken from the session. A partial
    // send returns true so that select waits for writable, and a negative send is a failure only
    // when it is not would-block.
    for (;;) {
        if (link.written == link.pending.size()) {
            link.written = 0;
            if (!link.session->NextWrite(link.pending)) {
                return true;
            }
        }
        const char* data = link.pending.data() + link.written;
        const int size = static_cast<int>(link.pending.size() - link.written);
        const int sent = static_cast<int>(send(link.socket, data, size, kSendFlags));
        if (sent < 0) {
            return LastCallWouldBlock();
        }
        link.written += static_cast<size_t>(sent);
        if (link.written < link.pending.size()) {
            return true;
        }
    }
}

// A refused connection gets its own words; any other error shows its number.
std::string ConnectFailure(int error) {
    return IsRefused(error) ? "connection refused"
                            : "cannot connect (error " + std::to_string(error) + ")";
}

} // namespace

// Passed to Run by value, so the thread holds its own copy of the address and the bus.
struct SocketcandClient::Target {
    std::string where; // "HOST:PORT" as configured
    sockaddr_in address{};
    std::string bus;
};

SocketcandClient::SocketcandClient(Clock clock, Log log)
    : m_clock(std::move(clock)), m_log(std::move(log)) {}

SocketcandClient::~SocketcandClient() {
    m_thread.EndWithOwner();
}

// Only the first outcome after Start's reset to Waiting counts; any later Tell leaves it as it is.
void SocketcandClient::Tell(Outcome outcome, std::string reason) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_outcome == Outcome::Waiting) {
        m_outcome = outcome;
        m_failReason = std::move(reason);
        m_told.notify_all();
    }
}

bool SocketcandClient::Start(const SimConfig& config, RemoteExchange& exchange) {
    // The old thread is stopped before m_outcome is reset and a new one starts.
    Stop();
    const uint64_t startNs = m_clock();
    // One deadline covers the look-up, the connect and the handshake; the texts below call it 3 s.
    const uint64_t openEndNs = startNs + kOpenNs;
    Target target;
    target.where = config.remoteHost + ":" + std::to_string(config.remotePort);
    target.bus = config.remoteBus;
    // Logs with the target and stops the thread, so a failed Start leaves no thread running.
    const auto fail = [&](const std::string& reason) {
        m_log("socketcand " + target.where + ": " + reason);
        Stop();
        return false;
    };
    if (!m_thread.StartSockets()) {
        return fail("Winsock did not start");
    }
    target.address.sin_family = AF_INET;
    // A dotted IPv4 address is used as it is; anything else is looked up by name.
    if (inet_pton(AF_INET, config.remoteHost.c_str(), &target.address.sin_addr) != 1) {
        auto lookup = std::make_shared<Lookup>();
        // Detached: if the wait times out, the look-up finishes on its own and writes only into
        // the shared Lookup.
        std::thread(LookUp, lookup, config.remoteHost).detach();
        std::unique_lock<std::mutex> hold(lookup->lock);
        const uint64_t nowNs = m_clock();
        // Time already used counts against the same deadline. Once it has passed, the wait is zero
        // and only a look-up that has already finished passes.
        const uint64_t leftNs = nowNs < openEndNs ? openEndNs - nowNs : 0;
        lookup->done.wait_for(hold, std::chrono::nanoseconds(leftNs),
                              [&] { return lookup->finished; });
        if (!lookup->finished) {
            return fail("the name look-up took longer than 3 s");
        }
        if (!lookup->found) {
            return fail("unknown host name");
        }
        target.address.sin_addr = lookup->address.sin_addr;
    }
    target.address.sin_port = htons(config.remotePort);

    {
        // Reset under the lock before the thread starts, so no outcome of an earlier Run is read.
        std::lock_guard<std::mutex> hold(m_lock);
        m_outcome = Outcome::Waiting;
        m_failReason.clear();
    }
    m_thread.Start(&SocketcandClient::Run, this, target, &exchange, openEndNs);
    std::unique_lock<std::mutex> hold(m_lock);
    // The thread keeps the deadline itself; the wait's own bound is a safety net.
    m_told.wait_for(hold, std::chrono::nanoseconds(kOpenNs + kRetryNs),
                    [&] { return m_outcome != Outcome::Waiting; });
    if (m_outcome == Outcome::Joined) {
        return true;
    }
    // An outcome still Waiting means neither Joined nor Failed came in time.
    const std::string reason =
        m_outcome == Outcome::Failed ? m_failReason : "no connection within 3 s";
    // Unlocked before fail, which stops the thread, because the thread's Tell takes m_lock too.
    hold.unlock();
    return fail(reason);
}

void SocketcandClient::Stop() {
    m_thread.Stop();
}

void SocketcandClient::Run(Target target, RemoteExchange* exchange, uint64_t openEndNs) {
    const std::string& where = target.where;
    Link link;
    bool joined = false;     // the first handshake succeeded
    // Each delivered frame is given this count.
    uint32_t connection = 0; // counts the successful handshakes
    uint64_t nextAttemptNs = 0;
    uint64_t lostAtNs = 0;
    bool down = false; // lost while joined, not yet back
    // Library frames that found no session or no room. It is reset when a lost connection comes
    // back.
    uint64_t unsent = 0;
    uint64_t received = 0;
    uint64_t skippedRemote = 0;
    uint64_t skippedError = 0;
    uint64_t skippedLong = 0;
    std::vector<CanFrame> outgoing;
    std::vector<RemoteFrame> frames;
    char buffer[kReceiveBytes];

    // The end of an attempt or a connection: before the first handshake it
    // ends the thread with the reason for Start.
    bool firstFailed = false;
    // Adds the session's skip counters to the totals before the session is dropped, so the last
    // log covers every connection.
    const auto closeLink = [&] {
        if (link.session) {
            skippedRemote += link.session->RemoteFramesSkipped();
            skippedError += link.session->ErrorFramesSkipped();
            skippedLong += link.session->LongFramesSkipped();
        }
        link.Close();
    };
    const auto lose = [&](uint64_t nowNs, std::string reason) { // a copy: the session goes
        closeLink();
        // Before the first join, the reason goes to Start and the loop ends on its next pass.
        // After the join, only the first loss of an outage is logged and its time kept.
        if (!joined) {
            firstFailed = true;
            Tell(Outcome::Failed, std::move(reason));
            return;
        }
        if (!down) {
            down = true;
            lostAtNs = nowNs;
            m_log("socketcand " + where + ": connection lost (" + reason +
                  "), trying again every second");
        }
    };

    while (!m_thread.StopAsked()) {
        uint64_t nowNs = m_clock();
        if (firstFailed) {
            break; // Start says why
        }
        // A new attempt: at once for the first, then every kRetryNs.
        if (link.socket == kNoSocket && nowNs >= nextAttemptNs) {
            nextAttemptNs = nowNs + kRetryNs;
            // The first connection keeps Start's deadline; a reconnect gets a fresh kOpenNs from
            // now.
            link.endNs = joined ? nowNs + kOpenNs : openEndNs;
            link.socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            if (link.socket == kNoSocket || !SetNonBlocking(link.socket)) {
                // nextAttemptNs is already set, so after a join the next try comes kRetryNs later.
                lose(nowNs, "no socket (error " + std::to_string(LastError()) + ")");
                continue;
            }
            // A non-blocking connect normally reports in progress. That counts as started, and it
            // is finished below once the socket is writable or failed.
            if (connect(link.socket, reinterpret_cast<const sockaddr*>(&target.address),
                        sizeof target.address) != 0 &&
                !LastCallInProgress()) {
                lose(nowNs, ConnectFailure(LastError()));
                continue;
            }
        }

        // The library's frames: to the server in raw mode, else counted.
        exchange->TakeOutgoing(outgoing);
        for (const CanFrame& frame : outgoing) {
            const bool room = link.session && link.session->PendingWrites() < kMaxPendingWrites;
            if (!room || !link.session->Send(frame)) {
                ++unsent;
            }
        }
        if (link.session) {
            link.session->Tick(nowNs);
            // A session that failed in Tick is not flushed, and its own reason is used instead.
            if (!link.session->Failed() && !Flush(link)) {
                lose(nowNs, "the connection broke");
                continue;
            }
            if (link.session->Failed()) {
                lose(nowNs, link.session->FailReason());
                continue;
            }
        } else if (link.socket != kNoSocket && nowNs >= link.endNs) {
            lose(nowNs, "no connection within 3 s");
            continue;
        }

        fd_set readable;
        fd_set writable;
        fd_set failed;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        const Socket highest = link.socket;
        if (link.socket != kNoSocket) {
            if (link.session) {
                FD_SET(link.socket, &readable);
                if (link.written < link.pending.size()) {
                    FD_SET(link.socket, &writable);
                }
            } else {
                // Connecting: done when writable; Winsock says a failure in `failed`.
                FD_SET(link.socket, &writable);
                FD_SET(link.socket, &failed);
            }
        }
        if (link.socket == kNoSocket) {
            // Winsock's select refuses to wait on no socket at all.
            std::this_thread::sleep_for(std::chrono::microseconds(kWakeUpMicroseconds));
            continue;
        }
        timeval wait{0, kWakeUpMicroseconds};
        // A timeout and an error both go round again, and the top of the loop rechecks stop,
        // attempts and deadlines.
        if (select(SelectWidth(highest), &readable, &writable, &failed, &wait) <= 0) {
            continue;
        }
        nowNs = m_clock();
        if (!link.session) {
            if (!FD_ISSET(link.socket, &writable) && !FD_ISSET(link.socket, &failed)) {
                continue;
            }
            int error = 0;
            socklen_t size = sizeof error;
            // SO_ERROR gives the connect's result once select marks the socket.
            getsockopt(link.socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
            if (error != 0 || FD_ISSET(link.socket, &failed)) {
                lose(nowNs, ConnectFailure(error));
                continue;
            }
            // Nagle's delay is turned off, so short command lines go out at once.
            const int on = 1;
            setsockopt(link.socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                       sizeof on);
            // The session gets the bus, the time and the attempt's deadline. What it has to write
            // goes out on the next pass's Flush.
            link.session.emplace(target.bus, nowNs, link.endNs);
            continue;
        }
        if (!FD_ISSET(link.socket, &readable)) {
            continue;
        }
        // Raw mode is noted before the read, so the handshake's end is seen once, on the read that
        // completes it.
        const bool wasRaw = link.session->Raw();
        const int got = static_cast<int>(recv(link.socket, buffer, sizeof buffer, 0));
        // Zero bytes is the server's orderly close; a negative result other than would-block is a
        // broken connection.
        if (got == 0 || (got < 0 && !LastCallWouldBlock())) {
            lose(nowNs, got == 0 ? "the server closed the connection" : "the connection broke");
            continue;
        }
        if (got < 0) {
            continue;
        }
        link.session->Received(std::string_view(buffer, static_cast<size_t>(got)), nowNs);
        if (!wasRaw && link.session->Raw()) {
            // Every completed handshake is counted. The first one tells Start; a later one after a
            // loss logs the outage and the frames not sent meanwhile.
            ++connection;
            if (!joined) {
                joined = true;
                Tell(Outcome::Joined, {});
            } else if (down) {
                down = false;
                m_log("socketcand " + where + ": back after " + SecondsText(nowNs - lostAtNs) +
                      ", " + std::to_string(unsent) +
                      " of the library's frames could not be sent meanwhile");
                unsent = 0;
            }
        }
        link.session->TakeFrames(frames);
        for (const RemoteFrame& frame : frames) {
            // A copy, so it can be stamped with the connection count before Deliver.
            RemoteFrame delivered = frame;
            delivered.connection = connection;
            exchange->Deliver(delivered);
        }
        // Counts every frame handed to Deliver; those the library's queue dropped are reported
        // apart at the end.
        received += frames.size();
    }
    // Read before closing, for the length of an outage still running.
    const uint64_t endNs = m_clock();
    closeLink();
    // Only a run that joined logs a summary, because a failed Start has already logged through
    // fail.
    if (joined) {
        std::string text =
            "socketcand " + where + ": left, " + std::to_string(received) + " frames received";
        if (down) {
            text += ", the connection down for the last " + SecondsText(endNs - lostAtNs) + " (" +
                    std::to_string(unsent) + " of the library's frames not sent)";
        }
        text += "; skipped: " + std::to_string(skippedRemote) + " remote frames, " +
                std::to_string(skippedError) + " error frames, " + std::to_string(skippedLong) +
                " with more than 8 data bytes; " + std::to_string(exchange->InboxDropped()) +
                " lost as the library's queue was full";
        m_log(text);
    }
}

} // namespace zarnsim::socketcand
