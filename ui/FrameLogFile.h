// The log file of "ZarnAPI Demo.exe /log FILE": every frame the dialog shows,
// appended as a candump log line (monitor/LoggedFrame.h). Lines collect in a
// buffer that goes to the file at Flush (the dialog calls it once a second)
// and when the object ends, so that a fetch costs no file write.
//
// A write that fails or is cut short stops the log for good: nothing more is
// written, so no cut line is ever followed by another, and a cut line is
// taken back off a file that can be cut. The failure is said once, by the
// caller, with the text TakeFailureMessage gives.
#pragma once

#include <windows.h>

#include <cstddef>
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
    // Observed updates in extended format, which have no identifier to log.
    void CountLeftOut(size_t updates) { m_leftOut += updates; }
    // Writes what the buffer holds.
    void Flush();

    // After the first failed write, once: "The log file FILE could not be
    // written (error N); logging has stopped."; otherwise empty.
    std::string TakeFailureMessage();

  private:
    void Stop(DWORD error);

    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::string m_path;
    std::string m_buffer;
    LARGE_INTEGER m_end{}; // where the next write goes
    bool m_canCut = false; // a file with a position, that SetEndOfFile can cut
    DWORD m_error = ERROR_SUCCESS;
    bool m_failureSaid = false;
    size_t m_leftOut = 0;
};
