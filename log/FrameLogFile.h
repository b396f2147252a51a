// The log file of "ZarnAPI Demo.exe /log FILE": every frame the dialog shows,
// appended as a candump log line (log/LoggedFrame.h).
//
// The dialog never waits for the file. Lines collect in a buffer that the
// dialog hands over at Flush (once a second, and when the buffer is full);
// a writer thread of the log's own takes the batches from a bounded queue and
// writes each with one WriteFile. A target that cannot keep up (the queue
// full: a pipe whose reader no longer reads, a disk that stalls) stops the
// log with kCannotKeepUp.
//
// A write that fails or is cut short stops the log for good: nothing more is
// written, so no cut line is ever followed by another. On a disk file the
// file's size after the failure decides what got in (the count a failed write
// returns is not trusted): the file is cut back to the last line end at or
// before that size, so every whole line stays. The failure is said once, by
// the caller, with the text TakeFailureMessage gives.
//
// Ending the log waits up to kEndWaitMs for the writer; the lines it has not
// written then are lost, the batch held in its write among them (the
// process's end may cut that write anywhere, so part of it may have got in,
// and a disk file may end in a cut line), and the debugger output says up to
// how many. A failure of the last writes, which the dialog has no more chance
// to say (the batch handed over as it ends, or one queued), goes to the
// debugger output too, with the lines it lost.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

#include "log/LoggedFrame.h"

class FrameLogFile {
  public:
    // The interface name of every line, as candump names a CAN interface.
    static constexpr const char* kInterfaceName = "zarn0";
    // The error said when the target cannot keep up: ERROR_BUSY, "The
    // requested resource is in use."
    static constexpr DWORD kCannotKeepUp = ERROR_BUSY;
    // Batches handed over and not yet written; one more is the target not
    // keeping up.
    static constexpr size_t kMaxQueuedBatches = 16;
    // The longest the end of the log waits for the target.
    static constexpr DWORD kEndWaitMs = 2000;

    // The write of one batch; WriteFile unless a test puts another in.
    using WriteFunction = BOOL (*)(HANDLE file, const char* data, DWORD size, DWORD* written);

    FrameLogFile();
    explicit FrameLogFile(WriteFunction write);
    FrameLogFile(const FrameLogFile&) = delete;
    FrameLogFile& operator=(const FrameLogFile&) = delete;
    ~FrameLogFile();

    // Opens `path` for appending, made when missing, and starts the writer;
    // FALSE when it cannot be.
    BOOL Open(const char* path);
    BOOL IsOpen() const;

    void Append(const LoggedFrame& frame);
    // Observed updates left out: in extended format, which have no
    // identifier to log, and those naming the Last Frame row.
    void CountLeftOut(size_t extendedUpdates, size_t lastFrameRowUpdates);
    // Hands what the buffer holds to the writer.
    void Flush();

    // After the first failed write, once: "The log file FILE could not be
    // written (error N); logging has stopped."; otherwise empty.
    std::string TakeFailureMessage();

    // Waits until the writer has written every batch handed over, or the log
    // has stopped; FALSE if that takes longer than timeoutMs.
    bool WaitUntilWritten(DWORD timeoutMs);
    // Hands over the last lines and ends the log, waiting at most kEndWaitMs;
    // the lines lost then (at most), as the debugger output says them: those
    // the target did not take in time, and those lost to a failure not said
    // before.
    size_t Close();

  private:
    struct Shared;
    static DWORD WINAPI WriteBatches(void* shared);
    void Note(const std::string& text) const;

    std::shared_ptr<Shared> m_shared; // while open
    HANDLE m_thread = nullptr;        // the writer
    WriteFunction m_write;
    std::string m_buffer;
    size_t m_bufferLines = 0;
    size_t m_linesNotHandedOver = 0; // since the log stopped
    size_t m_extendedLeftOut = 0;
    size_t m_lastFrameRowLeftOut = 0;
};
