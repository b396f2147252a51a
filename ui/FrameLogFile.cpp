#include "ui/FrameLogFile.h"

namespace {

// A buffer this full goes to the file at once, whatever the time.
constexpr size_t kFlushBytes = 64 * 1024;

} // namespace

FrameLogFile::~FrameLogFile() {
    if (!IsOpen())
        return;
    Flush();
    CloseHandle(m_file);
    // Not a line of the log, which candump readers must read whole: for a
    // debugger (under Wine, WINEDEBUG=+debugstr).
    if (m_leftOut != 0) {
        std::string note = "ZarnAPI Demo: " + std::to_string(m_leftOut) +
                           " observed updates in extended format were left out of " + m_path + "\n";
        OutputDebugStringA(note.c_str());
    }
}

BOOL FrameLogFile::Open(const char* path) {
    // Written at the end, where the file ended when it was opened: the file
    // is not shared for writing, so the end stays ours.
    m_file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!IsOpen())
        return FALSE;
    m_path = path;
    // A pipe or a device has no end to go to; it is written as it comes.
    LARGE_INTEGER zero{};
    m_canCut = GetFileType(m_file) == FILE_TYPE_DISK &&
               SetFilePointerEx(m_file, zero, &m_end, FILE_END) != FALSE;
    return TRUE;
}

void FrameLogFile::Append(const LoggedFrame& frame) {
    if (!IsOpen() || m_error != ERROR_SUCCESS)
        return;
    AppendLogLine(m_buffer, frame, kInterfaceName);
    if (m_buffer.size() >= kFlushBytes)
        Flush();
}

void FrameLogFile::Flush() {
    if (!IsOpen() || m_error != ERROR_SUCCESS || m_buffer.empty())
        return;
    DWORD written = 0;
    BOOL ok =
        WriteFile(m_file, m_buffer.data(), static_cast<DWORD>(m_buffer.size()), &written, nullptr);
    if (ok && written == m_buffer.size()) {
        m_end.QuadPart += written;
        m_buffer.clear();
        return;
    }
    // A write cut short without an error is what a full disk does.
    Stop(ok ? ERROR_DISK_FULL : GetLastError());
}

void FrameLogFile::Stop(DWORD error) {
    m_error = error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    // Whatever part of the buffer got in goes again, so that the file ends
    // with a whole line.
    if (m_canCut && SetFilePointerEx(m_file, m_end, nullptr, FILE_BEGIN))
        SetEndOfFile(m_file);
}

std::string FrameLogFile::TakeFailureMessage() {
    if (m_error == ERROR_SUCCESS || m_failureSaid)
        return "";
    m_failureSaid = true;
    return "The log file " + m_path + " could not be written (error " + std::to_string(m_error) +
           "); logging has stopped.";
}
