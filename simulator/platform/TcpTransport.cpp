/*
 * Opens a non-blocking IPv4 TCP connection to the configured host and port, and serves it through
 * select, which also watches a wake socket so another thread can end a wait early. Prepare must
 * run first: it starts the socket library, opens the wake socket and decides whether the host is a
 * literal address or a name. Open then finds the address through FindAddress, connects and waits
 * until the socket is writable. Wait, Read and Write share the socket and the pending-write buffer
 * m_out: Write hands Flush one piece, and Wait keeps flushing what is left whenever select reports
 * the socket writable.
 */
#include "simulator/platform/TcpTransport.h"

#include <utility>

namespace zarnsim::net {

namespace {

// The longest Wait blocks in select; the caller's deadlines come sooner.
constexpr uint64_t kLongestWaitNs = 1'000'000'000;

// Builds Open's message from a socket error: a refusal gets its own text, and any other error
// carries its number.
std::string ConnectFailure(int error) {
    return IsRefused(error) ? "connection refused"
                            : "cannot connect (error " + std::to_string(error) + ")";
}

// Splits ns into whole seconds and leftover microseconds, for example 1,500,000,000 ns gives {1,
// 500000}; anything under 1 us is dropped, so 999 ns gives a zero wait and select only polls.
timeval Timeval(uint64_t ns) {
    return timeval{static_cast<long>(ns / 1'000'000'000),
                   static_cast<long>(ns % 1'000'000'000 / 1000)};
}

} // namespace

// An empty resolver falls back to LookUpHost.
TcpTransport::TcpTransport(Clock clock, Target target, Resolver resolve)
    : m_clock(std::move(clock)), m_target(std::move(target)),
      m_resolve(resolve ? std::move(resolve) : Resolver(LookUpHost)) {}

TcpTransport::~TcpTransport() {
    // Sockets first, Winsock after: its last cleanup resets open sockets.
    Close();
    m_wake.Close();
    m_sockets.End();
}

std::string TcpTransport::Prepare() {
    if (!m_sockets.Start()) {
        return "Winsock did not start";
    }
    // If the wake socket fails, the socket library is ended again, so a failed Prepare leaves
    // nothing started.
    if (!m_wake.Open()) {
        m_sockets.End();
        return "no wake socket (error " + std::to_string(LastError()) + ")";
    }
    in_addr address{};
    // inet_pton returns 1 only for a dotted IPv4 literal; anything else counts as a name. A
    // literal's address is known at once, so FindAddress returns immediately for it.
    m_isName = inet_pton(AF_INET, m_target.host.c_str(), &address) != 1;
    m_haveAddress = !m_isName;
    m_address = address.s_addr;
    return "";
}

// The address to connect to: a name is looked up at the first open, waiting
// up to the deadline; later, while the link is down, it is looked up again
// in the background and the last address is tried meanwhile.
std::string TcpTransport::FindAddress(uint64_t nowNs, uint64_t deadlineNs) {
    if (!m_isName) {
        return "";
    }
    // Picks up a finished background look-up: a found address replaces the last one, and a failed
    // look-up leaves the earlier address in use.
    if (m_lookup && m_lookup->Done()) {
        if (m_lookup->Found()) {
            m_address = m_lookup->Address();
            m_haveAddress = true;
        }
        m_lookup.reset();
    }
    // Keeps at most one look-up running. If no thread can be started, an address known from before
    // still lets Open go on.
    if (!m_lookup) {
        m_lookup = HostLookUp::Begin(m_target.host, m_resolve);
        if (!m_lookup) {
            return m_haveAddress ? "" : "no thread for the name look-up";
        }
    }
    // With an address already known, Open does not wait: it tries that address while the look-up
    // runs, and the result is picked up at a later Open.
    if (m_haveAddress) {
        return "";
    }
    // Only the first look-up blocks, up to the deadline; a deadline already passed gives a wait of
    // 0.
    if (!m_lookup->WaitFor(deadlineNs > nowNs ? deadlineNs - nowNs : 0)) {
        return "the name look-up took longer than 3 s";
    }
    const bool found = m_lookup->Found();
    // The address is copied even when nothing was found, but m_haveAddress stays false, so it is
    // never used.
    m_address = m_lookup->Address();
    m_lookup.reset();
    if (!found) {
        return "unknown host name";
    }
    m_haveAddress = true;
    return "";
}

std::string TcpTransport::Open(uint64_t nowNs, uint64_t deadlineNs, const StopAsked& stopAsked) {
    // Each attempt starts from a closed socket, which drops any old connection and its unsent
    // bytes.
    Close();
    ClearFailure();
    const std::string noAddress = FindAddress(nowNs, deadlineNs);
    if (!noAddress.empty()) {
        return noAddress;
    }
    // Non-blocking, so connect returns at once and the wait happens in select, where stops and
    // wake-ups are seen.
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_socket == kNoSocket || !SetNonBlocking(m_socket)) {
        const std::string reason = "no socket (error " + std::to_string(LastError()) + ")";
        Close();
        return reason;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = m_address;
    address.sin_port = htons(m_target.port);
    if (connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        !LastCallInProgress()) {
        const std::string reason = ConnectFailure(LastError());
        Close();
        return reason;
    }
    // Connected once writable; Winsock says a failure in the fail set.
    for (uint64_t now = m_clock(); now < deadlineNs && !stopAsked(); now = m_clock()) {
        const Seen seen = Select(deadlineNs - now, true);
        if (!seen.writable && !seen.failed) {
            continue;
        }
        int error = 0;
        socklen_t size = sizeof error;
        // SO_ERROR holds the outcome of the non-blocking connect.
        getsockopt(m_socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
        if (error != 0 || seen.failed) {
            Close();
            return ConnectFailure(error);
        }
        const int on = 1;
        // TCP_NODELAY turns off Nagle's algorithm, so small frames go out without waiting to be
        // gathered.
        setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                   sizeof on);
        return "";
    }
    // Reached both when the deadline passes and when a stop is asked; both give this message.
    Close();
    return "no connection within 3 s";
}

void TcpTransport::Close() {
    if (m_socket != kNoSocket) {
        CloseSocket(m_socket);
        m_socket = kNoSocket;
    }
    // Clearing m_out means a new connection never sends bytes left over from the old one.
    m_out.Clear();
}

TcpTransport::Seen TcpTransport::Select(uint64_t waitNs, bool connecting) {
    fd_set readSet;
    fd_set writeSet;
    fd_set failSet;
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    FD_ZERO(&failSet);
    const Socket wake = m_wake.Socket();
    // The wake socket is watched even with no connection, so Wake always ends a wait.
    FD_SET(wake, &readSet);
    Socket highest = wake;
    // The write set is used only while connecting or while m_out holds bytes; an idle connected
    // socket is always writable and would end every wait at once.
    const bool writing = connecting || !ReadyToWrite();
    if (m_socket != kNoSocket) {
        if (!connecting) {
            FD_SET(m_socket, &readSet);
        }
        if (writing) {
            FD_SET(m_socket, &writeSet);
        }
        FD_SET(m_socket, &failSet);
        highest = m_socket > highest ? m_socket : highest;
    }
    timeval wait = Timeval(waitNs < kLongestWaitNs ? waitNs : kLongestWaitNs);
    // A timeout and an error both return an all-false Seen, which Wait reports as TimedOut.
    if (select(SelectWidth(highest), &readSet, &writeSet, &failSet, &wait) <= 0) {
        return Seen{};
    }
    Seen seen;
    seen.woken = FD_ISSET(wake, &readSet);
    if (seen.woken) {
        // Drained only when woken, which clears the pending flag so the next Wake sends a byte
        // again.
        m_wake.Drain();
    }
    if (m_socket != kNoSocket) {
        seen.readable = FD_ISSET(m_socket, &readSet);
        seen.writable = FD_ISSET(m_socket, &writeSet);
        seen.failed = FD_ISSET(m_socket, &failSet);
    }
    return seen;
}

LinkTransport::Event TcpTransport::Wait(uint64_t waitNs) {
    const Seen seen = Select(waitNs, false);
    if (seen.failed) {
        Fail("the connection broke");
        return Event::Failed;
    }
    // A write under way goes on as the socket takes it.
    if (seen.writable && !Flush([](std::string&) { return false; })) {
        return Event::Failed;
    }
    if (seen.readable) {
        return Event::Readable;
    }
    // A writable socket counts as Woken, so the caller can check ReadyToWrite and give its next
    // piece.
    return seen.woken || seen.writable ? Event::Woken : Event::TimedOut;
}

int TcpTransport::Read(char* buffer, size_t size) {
    if (m_socket == kNoSocket) {
        return -1;
    }
    const int got = static_cast<int>(recv(m_socket, buffer, static_cast<int>(size), 0));
    if (got > 0) {
        return got;
    }
    // Would-block returns 0, meaning nothing to read yet; the connection is kept.
    if (got < 0 && LastCallWouldBlock()) {
        return 0;
    }
    Fail(got == 0 ? "the server closed the connection" : "the connection broke");
    return -1;
}

bool TcpTransport::Write(const char* data, size_t size) {
    if (m_socket == kNoSocket) {
        Fail("the connection broke");
        return false;
    }
    bool given = false;
    // Offers the data as a single piece: true with the bytes on the first call, false after that.
    return Flush([&](std::string& piece) {
        if (given) {
            return false;
        }
        piece.assign(data, size);
        given = true;
        return true;
    });
}

bool TcpTransport::Flush(const PendingWrite::NextPiece& next) {
    if (!m_out.Flush(m_socket, next)) {
        Fail("the connection broke");
        return false;
    }
    return true;
}

} // namespace zarnsim::net
