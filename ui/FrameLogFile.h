// The log file of "ZarnAPI Demo.exe /log FILE": every frame the dialog shows,
// appended as a candump log line (monitor/LoggedFrame.h). Lines collect in a
// buffer that goes to the file at Flush (the dialog calls it once a second)
// and when the object ends, so that a fetch costs no file write.
#pragma once

#include <windows.h>

#include <string>

#include "monitor/LoggedFrame.h"

class FrameLogFile {
  public:
    // The interface name of every line, as candump names a CAN interface.
    static constexpr const char* kInterfaceName = "zarn0";

    FrameLogFile() = default;
    FrameLogFile(const FrameLogFile&) = delete;
    FrameLogFile& operator=(const FrameLogFile&) = delete;
    ~FrameLogFile();

    // Opens `path` for appending, made when missing; FALSE when it cannot be.
    BOOL Open(const char* path);
    BOOL IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }

    void Append(const LoggedFrame& frame);
    // Writes what the buffer holds; a failed write drops it, so that a full
    // disk does not make the buffer grow without end.
    void Flush();

  private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::string m_buffer;
};
