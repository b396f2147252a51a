#include "simulator/platform/SerialPort.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace zarnsim::net {

std::string PortOpenText(const PortOpen& open) {
    switch (open.error) {
    case PortError::None:
        return "open";
    case PortError::NoSuchPort:
        return "the port does not exist";
    case PortError::InUse:
        return "the port is in use by another program";
    case PortError::Other:
        break;
    }
    return "cannot open the port (error " + std::to_string(open.code) + ")";
}

namespace {

#ifdef _WIN32

class WindowsSerialPort : public SerialPort {
  public:
    ~WindowsSerialPort() override { Close(); }

    PortOpen Open(const std::string& path, uint32_t baud) override {
        Close();
        m_port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
        if (m_port == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
                return {PortError::NoSuchPort, static_cast<int>(error)};
            }
            if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
                return {PortError::InUse, static_cast<int>(error)};
            }
            return {PortError::Other, static_cast<int>(error)};
        }
        DCB state{};
        state.DCBlength = sizeof state;
        bool ok = GetCommState(m_port, &state) != 0;
        if (ok) {
            state.BaudRate = baud;
            state.ByteSize = 8;
            state.Parity = NOPARITY;
            state.StopBits = ONESTOPBIT;
            state.fBinary = TRUE;
            state.fParity = FALSE;
            state.fOutxCtsFlow = FALSE;
            state.fOutxDsrFlow = FALSE;
            state.fDtrControl = DTR_CONTROL_ENABLE;
            state.fRtsControl = RTS_CONTROL_ENABLE;
            state.fOutX = FALSE;
            state.fInX = FALSE;
            ok = SetCommState(m_port, &state) != 0;
        }
        if (!ok) {
            const int error = static_cast<int>(GetLastError());
            Close();
            return {PortError::Other, error};
        }
        PurgeComm(m_port, PURGE_RXCLEAR | PURGE_TXCLEAR);
        return {};
    }

    int Read(char* buffer, size_t size, unsigned timeoutMs) override {
        // Returns at once with what has come, else with the first bytes, or
        // after timeoutMs with none.
        if (timeoutMs != m_readTimeoutMs) {
            COMMTIMEOUTS timeouts{};
            timeouts.ReadIntervalTimeout = MAXDWORD;
            timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
            timeouts.ReadTotalTimeoutConstant = timeoutMs == 0 ? 1 : timeoutMs;
            timeouts.WriteTotalTimeoutConstant = 1000;
            if (!SetCommTimeouts(m_port, &timeouts)) {
                return -1;
            }
            m_readTimeoutMs = timeoutMs;
        }
        DWORD got = 0;
        if (!ReadFile(m_port, buffer, static_cast<DWORD>(size), &got, nullptr)) {
            return -1;
        }
        return static_cast<int>(got);
    }

    bool Write(const char* data, size_t size) override {
        DWORD written = 0;
        // Judged by the result alone: Wine reports 0 bytes written on a COM
        // port whose every byte went out.
        return WriteFile(m_port, data, static_cast<DWORD>(size), &written, nullptr) != 0;
    }

    bool Alive() override {
        DWORD errors = 0;
        COMSTAT status{};
        return ClearCommError(m_port, &errors, &status) != 0;
    }

    void Close() override {
        if (m_port != INVALID_HANDLE_VALUE) {
            CloseHandle(m_port);
            m_port = INVALID_HANDLE_VALUE;
        }
        m_readTimeoutMs = ~0u;
    }

  private:
    HANDLE m_port = INVALID_HANDLE_VALUE;
    unsigned m_readTimeoutMs = ~0u;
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

class PosixSerialPort : public SerialPort {
  public:
    ~PosixSerialPort() override { Close(); }

    PortOpen Open(const std::string& path, uint32_t baud) override {
        Close();
        m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0) {
            const int error = errno;
            return {error == ENOENT                     ? PortError::NoSuchPort
                    : error == EBUSY || error == EACCES ? PortError::InUse
                                                        : PortError::Other,
                    error};
        }
        termios settings{};
        if (tcgetattr(m_fd, &settings) == 0) {
            cfmakeraw(&settings);
            cfsetspeed(&settings, Speed(baud));
            settings.c_cflag |= CLOCAL | CREAD;
            settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
            tcsetattr(m_fd, TCSANOW, &settings);
        }
        return {};
    }

    int Read(char* buffer, size_t size, unsigned timeoutMs) override {
        pollfd watch{m_fd, POLLIN, 0};
        const int ready = poll(&watch, 1, static_cast<int>(timeoutMs));
        if (ready < 0) {
            return errno == EINTR ? 0 : -1;
        }
        if (ready == 0) {
            return 0;
        }
        const ssize_t got = read(m_fd, buffer, size);
        if (got > 0) {
            return static_cast<int>(got);
        }
        // The other end closed (a pseudo-terminal's master gone: unplugged).
        return got < 0 && (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    }

    bool Write(const char* data, size_t size) override {
        size_t done = 0;
        for (int tries = 0; done < size && tries < 1000; ++tries) {
            const ssize_t sent = write(m_fd, data + done, size - done);
            if (sent > 0) {
                done += static_cast<size_t>(sent);
            } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else {
                pollfd watch{m_fd, POLLOUT, 0};
                poll(&watch, 1, 1);
            }
        }
        return done == size;
    }

    bool Alive() override {
        pollfd watch{m_fd, 0, 0};
        return poll(&watch, 1, 0) >= 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    }

    void Close() override {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }

  private:
    int m_fd = -1;
};

#endif

} // namespace

std::unique_ptr<SerialPort> MakeSystemSerialPort() {
#ifdef _WIN32
    return std::make_unique<WindowsSerialPort>();
#else
    return std::make_unique<PosixSerialPort>();
#endif
}

} // namespace zarnsim::net
