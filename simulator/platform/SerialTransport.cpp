#include "simulator/platform/SerialTransport.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "simulator/platform/WakeSocket.h"
#endif

namespace zarnsim::net {

std::string PortOpenText(PortError error, int code) {
    switch (error) {
    case PortError::None:
        return "";
    case PortError::NoSuchPort:
        return "the port does not exist";
    case PortError::InUse:
        return "the port is in use by another program";
    case PortError::Other:
        break;
    }
    return "cannot open the port (error " + std::to_string(code) + ")";
}

std::string PortErrors::Text() const {
    std::string text;
    const auto add = [&](uint64_t count, const char* one, const char* many) {
        if (count != 0) {
            text += (text.empty() ? "; the port's errors: " : ", ") + std::to_string(count) + " " +
                    (count == 1 ? one : many);
        }
    };
    add(overruns, "overrun", "overruns");
    add(framing, "framing error", "framing errors");
    add(parity, "parity error", "parity errors");
    add(breaks, "break", "breaks");
    return text;
}

namespace {

// The longest one wait blocks: the caller's deadlines come sooner.
constexpr uint64_t kLongestWaitNs = 1'000'000'000;

unsigned WaitMs(uint64_t waitNs) {
    const uint64_t ns = waitNs < kLongestWaitNs ? waitNs : kLongestWaitNs;
    return static_cast<unsigned>((ns + 999'999) / 1'000'000);
}

#ifdef _WIN32

class WindowsSerialTransport : public LinkTransport {
  public:
    WindowsSerialTransport(std::string path, uint32_t baud)
        : m_path(std::move(path)), m_baud(baud) {}
    ~WindowsSerialTransport() override {
        Close();
        for (HANDLE event : {m_wake, m_readEvent, m_writeEvent}) {
            if (event != nullptr) {
                CloseHandle(event);
            }
        }
    }

    std::string Prepare() override {
        m_wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        m_readEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_writeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (m_wake == nullptr || m_readEvent == nullptr || m_writeEvent == nullptr) {
            return "no event for the port (error " + std::to_string(GetLastError()) + ")";
        }
        return "";
    }

    std::string Open(uint64_t, uint64_t, const StopAsked&) override {
        Close();
        ClearFailure();
        m_port = CreateFileA(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (m_port == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
                return PortOpenText(PortError::NoSuchPort, static_cast<int>(error));
            }
            if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
                return PortOpenText(PortError::InUse, static_cast<int>(error));
            }
            return PortOpenText(PortError::Other, static_cast<int>(error));
        }
        // Everything set before the first byte goes out: a port keeps what
        // the last program left in its state and timeouts.
        if (!SetUp()) {
            const int error = static_cast<int>(GetLastError());
            Close();
            return PortOpenText(PortError::Other, error);
        }
        PurgeComm(m_port, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
        if (!ArmRead()) {
            const int error = static_cast<int>(GetLastError());
            Close();
            return PortOpenText(PortError::Other, error);
        }
        return "";
    }

    void Close() override {
        if (m_port == INVALID_HANDLE_VALUE) {
            return;
        }
        if (m_readPending) {
            // The read must end before its buffer and OVERLAPPED go.
            CancelIo(m_port);
            DWORD got = 0;
            GetOverlappedResult(m_port, &m_readOverlapped, &got, TRUE);
            m_readPending = false;
        }
        CloseHandle(m_port);
        m_port = INVALID_HANDLE_VALUE;
        m_haveFirst = false;
    }

    Event Wait(uint64_t waitNs) override {
        if (m_haveFirst) {
            return Event::Readable;
        }
        // For kGatherMs after a read only a wake-up (a frame to send, Stop)
        // ends the wait: the bytes that come meanwhile are read at once after
        // it, as each read costs several calls to the system (to the wine
        // server under Wine).
        const ULONGLONG nowMs = GetTickCount64();
        const DWORD waitMs = WaitMs(waitNs);
        if (m_readPending && nowMs < m_gatherUntilMs) {
            const DWORD gatherMs = static_cast<DWORD>(m_gatherUntilMs - nowMs);
            if (WaitForSingleObject(m_wake, gatherMs < waitMs ? gatherMs : waitMs) ==
                WAIT_OBJECT_0) {
                return Event::Woken;
            }
            if (gatherMs >= waitMs) {
                return Event::TimedOut;
            }
        }
        // A read that completed meanwhile needs no wait (nor a call to see it).
        if (!m_readPending || !HasOverlappedIoCompleted(&m_readOverlapped)) {
            const HANDLE events[2] = {m_wake, m_readEvent};
            const DWORD count = m_readPending ? 2 : 1;
            const DWORD woke = WaitForMultipleObjects(count, events, FALSE, waitMs);
            if (woke == WAIT_OBJECT_0) {
                return Event::Woken;
            }
            if (woke != WAIT_OBJECT_0 + 1) {
                return Event::TimedOut;
            }
        }
        DWORD got = 0;
        m_readPending = false;
        if (!GetOverlappedResult(m_port, &m_readOverlapped, &got, FALSE)) {
            Fail("a read failed");
            return Event::Failed;
        }
        if (got == 0) {
            // The read's own patience ran out: nothing came for a while.
            return ArmRead() ? Event::TimedOut : Event::Failed;
        }
        m_haveFirst = true;
        return Event::Readable;
    }

    int Read(char* buffer, size_t size) override {
        if (!m_haveFirst || size == 0) {
            return 0;
        }
        buffer[0] = m_first;
        m_haveFirst = false;
        size_t got = 1;
        COMSTAT status{};
        if (!CheckErrors(status)) {
            return -1;
        }
        const size_t queued = status.cbInQue < size - 1 ? status.cbInQue : size - 1;
        if (queued != 0) {
            // The bytes are there: the read completes at once.
            OVERLAPPED overlapped{};
            overlapped.hEvent = m_readEvent; // ReadFile resets it as it begins
            DWORD more = 0;
            if (!ReadFile(m_port, buffer + 1, static_cast<DWORD>(queued), nullptr, &overlapped) &&
                GetLastError() != ERROR_IO_PENDING) {
                Fail("a read failed");
                return -1;
            }
            if (!GetOverlappedResult(m_port, &overlapped, &more, TRUE)) {
                Fail("a read failed");
                return -1;
            }
            got += more;
        }
        if (!ArmRead()) {
            return -1;
        }
        m_gatherUntilMs = GetTickCount64() + kGatherMs;
        return static_cast<int>(got);
    }

    bool ReadyToWrite() const override { return true; }

    // Judged by the overlapped write's completion: the count a plain write
    // reports is not trusted (Wine says 0 for bytes that all went out).
    bool Write(const char* data, size_t size) override {
        OVERLAPPED overlapped{};
        overlapped.hEvent = m_writeEvent; // WriteFile resets it as it begins
        if (!WriteFile(m_port, data, static_cast<DWORD>(size), nullptr, &overlapped) &&
            GetLastError() != ERROR_IO_PENDING) {
            Fail("a write failed");
            return false;
        }
        // The port's write timeout ends it first; this wait is a safety net.
        if (WaitForSingleObject(m_writeEvent, 2 * kWriteWaitMs) != WAIT_OBJECT_0) {
            CancelIo(m_port);
        }
        DWORD written = 0;
        if (!GetOverlappedResult(m_port, &overlapped, &written, TRUE)) {
            Fail(GetLastError() == ERROR_OPERATION_ABORTED ? "a write did not go out in time"
                                                           : "a write failed");
            return false;
        }
        if (written != size) {
            Fail("a write did not go out in time");
            return false;
        }
        return true;
    }

    bool Alive() override {
        COMSTAT status{};
        return CheckErrors(status);
    }

    std::string FaultsText() const override { return m_errors.Text(); }
    void Wake() override { SetEvent(m_wake); }

  private:
    bool SetUp() {
        DCB state{};
        state.DCBlength = sizeof state;
        if (!GetCommState(m_port, &state)) {
            return false;
        }
        state.BaudRate = m_baud;
        state.ByteSize = 8;
        state.Parity = NOPARITY;
        state.StopBits = ONESTOPBIT;
        state.fBinary = TRUE;
        state.fParity = FALSE;
        // No flow control of any kind; DTR and RTS on, as most adapters want.
        state.fOutxCtsFlow = FALSE;
        state.fOutxDsrFlow = FALSE;
        state.fDtrControl = DTR_CONTROL_ENABLE;
        state.fRtsControl = RTS_CONTROL_ENABLE;
        state.fDsrSensitivity = FALSE;
        state.fTXContinueOnXoff = TRUE;
        state.fOutX = FALSE;
        state.fInX = FALSE;
        // No character replaced or dropped, and an error stops nothing.
        state.fErrorChar = FALSE;
        state.fNull = FALSE;
        state.fAbortOnError = FALSE;
        if (!SetCommState(m_port, &state)) {
            return false;
        }
        // A read completes at its first byte, or after kReadPatienceMs with
        // none (Windows and Wine alike); a write within kWriteWaitMs.
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
        timeouts.ReadTotalTimeoutConstant = kReadPatienceMs;
        timeouts.WriteTotalTimeoutMultiplier = 0;
        timeouts.WriteTotalTimeoutConstant = kWriteWaitMs;
        return SetCommTimeouts(m_port, &timeouts) != 0;
    }

    // A read of one byte, pending until it comes.
    bool ArmRead() {
        m_readOverlapped = OVERLAPPED{};
        m_readOverlapped.hEvent = m_readEvent; // ReadFile resets it as it begins
        if (ReadFile(m_port, &m_first, 1, nullptr, &m_readOverlapped) ||
            GetLastError() == ERROR_IO_PENDING) {
            m_readPending = true; // done at once or later, the event says so
            return true;
        }
        Fail("a read failed");
        return false;
    }

    // The port's error bits, counted; false when the port no longer answers.
    bool CheckErrors(COMSTAT& status) {
        DWORD errors = 0;
        if (!ClearCommError(m_port, &errors, &status)) {
            Fail("the port no longer answers");
            return false;
        }
        m_errors.overruns += (errors & (CE_OVERRUN | CE_RXOVER)) != 0 ? 1 : 0;
        m_errors.framing += (errors & CE_FRAME) != 0 ? 1 : 0;
        m_errors.parity += (errors & CE_RXPARITY) != 0 ? 1 : 0;
        m_errors.breaks += (errors & CE_BREAK) != 0 ? 1 : 0;
        return true;
    }

    static constexpr DWORD kReadPatienceMs = 1000;
    static constexpr ULONGLONG kGatherMs = 10;

    const std::string m_path;
    const uint32_t m_baud;
    HANDLE m_port = INVALID_HANDLE_VALUE;
    HANDLE m_wake = nullptr;
    HANDLE m_readEvent = nullptr;
    HANDLE m_writeEvent = nullptr;
    OVERLAPPED m_readOverlapped{};
    bool m_readPending = false;
    char m_first = 0;
    bool m_haveFirst = false;
    ULONGLONG m_gatherUntilMs = 0; // the next read waits until then
    PortErrors m_errors;
};

#else

speed_t Speed(uint32_t baud) {
    switch (baud) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return B115200;
    }
}

class PosixSerialTransport : public LinkTransport {
  public:
    PosixSerialTransport(std::string path, uint32_t baud) : m_path(std::move(path)), m_baud(baud) {}
    ~PosixSerialTransport() override { Close(); }

    std::string Prepare() override {
        return m_wake.Open() ? "" : "no wake socket (error " + std::to_string(errno) + ")";
    }

    std::string Open(uint64_t, uint64_t, const StopAsked&) override {
        Close();
        ClearFailure();
        m_fd = open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0) {
            const int error = errno;
            return PortOpenText(error == ENOENT                     ? PortError::NoSuchPort
                                : error == EBUSY || error == EACCES ? PortError::InUse
                                                                    : PortError::Other,
                                error);
        }
        termios settings{};
        if (tcgetattr(m_fd, &settings) == 0) {
            cfmakeraw(&settings);
            cfsetspeed(&settings, Speed(m_baud));
            settings.c_cflag |= CLOCAL | CREAD;
            settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
            settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
            tcsetattr(m_fd, TCSANOW, &settings);
        }
        return "";
    }

    void Close() override {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }

    Event Wait(uint64_t waitNs) override {
        pollfd watch[2] = {{m_wake.Socket(), POLLIN, 0}, {m_fd, POLLIN, 0}};
        const int ready = poll(watch, m_fd >= 0 ? 2 : 1, static_cast<int>(WaitMs(waitNs)));
        if (ready <= 0) {
            return Event::TimedOut;
        }
        if ((watch[0].revents & POLLIN) != 0) {
            m_wake.Drain();
        }
        // A hang-up shows as readable: the read then fails.
        if (m_fd >= 0 && watch[1].revents != 0) {
            return Event::Readable;
        }
        return Event::Woken;
    }

    int Read(char* buffer, size_t size) override {
        const ssize_t got = read(m_fd, buffer, size);
        if (got > 0) {
            return static_cast<int>(got);
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            return 0;
        }
        // The other end closed (a pseudo-terminal's master gone: unplugged).
        Fail("a read failed");
        return -1;
    }

    bool ReadyToWrite() const override { return true; }

    bool Write(const char* data, size_t size) override {
        size_t done = 0;
        for (unsigned waitedMs = 0; done < size;) {
            const ssize_t sent = write(m_fd, data + done, size - done);
            if (sent > 0) {
                done += static_cast<size_t>(sent);
                continue;
            }
            if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                Fail("a write failed");
                return false;
            }
            if (waitedMs >= kWriteWaitMs) {
                Fail("a write did not go out in time");
                return false;
            }
            pollfd watch{m_fd, POLLOUT, 0};
            poll(&watch, 1, 10);
            waitedMs += 10;
        }
        return true;
    }

    bool Alive() override {
        pollfd watch{m_fd, 0, 0};
        const bool alive =
            poll(&watch, 1, 0) >= 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
        if (!alive) {
            Fail("the port no longer answers");
        }
        return alive;
    }

    void Wake() override { m_wake.Wake(); }

  private:
    const std::string m_path;
    const uint32_t m_baud;
    int m_fd = -1;
    WakeSocket m_wake;
};

#endif

} // namespace

std::unique_ptr<LinkTransport> MakeSerialTransport(const std::string& path, uint32_t baud) {
#ifdef _WIN32
    return std::make_unique<WindowsSerialTransport>(path, baud);
#else
    return std::make_unique<PosixSerialTransport>(path, baud);
#endif
}

} // namespace zarnsim::net
