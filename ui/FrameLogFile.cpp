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
}

BOOL FrameLogFile::Open(const char* path) {
    // FILE_APPEND_DATA alone: every write goes to the end of the file.
    m_file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    return IsOpen();
}

void FrameLogFile::Append(const LoggedFrame& frame) {
    if (!IsOpen())
        return;
    AppendLogLine(m_buffer, frame, kInterfaceName);
    if (m_buffer.size() >= kFlushBytes)
        Flush();
}

void FrameLogFile::Flush() {
    if (!IsOpen() || m_buffer.empty())
        return;
    DWORD written = 0;
    WriteFile(m_file, m_buffer.data(), static_cast<DWORD>(m_buffer.size()), &written, nullptr);
    m_buffer.clear();
}
