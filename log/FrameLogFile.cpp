#include "log/FrameLogFile.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace {

// A buffer this full is handed to the writer at once, whatever the time.
constexpr size_t kFlushBytes = 64 * 1024;

struct Batch {
    std::string text;
    size_t lines = 0;
};

BOOL WriteWholeBatch(HANDLE file, const char* data, DWORD size, DWORD* written) {
    return WriteFile(file, data, size, written, nullptr);
}

} // namespace

// What the dialog's thread and the writer share. The writer holds it too, so
// that a writer left behind at the end, still in a write, outlives the
// FrameLogFile; the file is closed when the last of the two lets go.
struct FrameLogFile::Shared {
    Shared() {
        InitializeCriticalSection(&lock);
        InitializeConditionVariable(&changed);
    }
    ~Shared() {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        DeleteCriticalSection(&lock);
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    class Lock {
      public:
        explicit Lock(Shared& shared) : m_lock(shared.lock) { EnterCriticalSection(&m_lock); }
        ~Lock() { LeaveCriticalSection(&m_lock); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

      private:
        CRITICAL_SECTION& m_lock;
    };

    // Under the lock: the first error stops the log; what is queued is
    // dropped, and counted lost.
    void Stop(DWORD failure) {
        if (error == ERROR_SUCCESS)
            error = failure != ERROR_SUCCESS ? failure : ERROR_WRITE_FAULT;
        stopped = true;
        for (const Batch& batch : queue)
            linesLost += batch.lines;
        queue.clear();
        WakeAllConditionVariable(&changed);
    }

    // Set before the writer starts, then the writer's alone.
    HANDLE file = INVALID_HANDLE_VALUE;
    WriteFunction write = nullptr;
    LARGE_INTEGER end{}; // where the batch being written starts
    bool canCut = false; // a file with a size, that SetEndOfFile can cut
    std::string path;    // read by both, never changed

    // Under the lock.
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE changed; // a batch queued or written, the log stopped or ending
    std::deque<Batch> queue;
    bool writing = false;
    size_t writingLines = 0; // of the batch being written
    bool ending = false;
    DWORD error = ERROR_SUCCESS;
    bool failureSaid = false;
    // Lines handed over that the writer did not get in since the log stopped;
    // "at most" when a failed write's target could not tell what got in.
    size_t linesLost = 0;
    bool lostAtMost = false;
    std::atomic<bool> stopped{false}; // also read without the lock
};

namespace {

// After a failed or short write: whatever part of the batch got in, as the
// file's size says, is cut back to its last line end, so the file ends with
// a whole line; nothing that was whole is taken off. The batch's lines that
// stay in the file; nullopt when the size cannot be read.
std::optional<size_t> CutToLastWholeLine(HANDLE file, LARGE_INTEGER batchStart,
                                         const std::string& batch) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        return std::nullopt;
    if (size.QuadPart <= batchStart.QuadPart)
        return 0;
    const auto got = static_cast<unsigned long long>(size.QuadPart - batchStart.QuadPart);
    if (got >= batch.size())
        return static_cast<size_t>(std::count(batch.begin(), batch.end(), '\n'));
    const size_t lastLineEnd = batch.rfind('\n', static_cast<size_t>(got) - 1);
    const size_t kept = lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1;
    LARGE_INTEGER cut = batchStart;
    cut.QuadPart += static_cast<LONGLONG>(kept);
    if (SetFilePointerEx(file, cut, nullptr, FILE_BEGIN))
        SetEndOfFile(file);
    return static_cast<size_t>(
        std::count(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(kept), '\n'));
}

} // namespace

// The writer: takes the batches in order and writes each at once, until the
// log ends and nothing is queued.
DWORD WINAPI FrameLogFile::WriteBatches(void* parameter) {
    std::unique_ptr<std::shared_ptr<FrameLogFile::Shared>> held(
        static_cast<std::shared_ptr<FrameLogFile::Shared>*>(parameter));
    FrameLogFile::Shared& shared = **held;
    for (;;) {
        Batch batch;
        {
            FrameLogFile::Shared::Lock lock(shared);
            while (shared.queue.empty() && !shared.ending)
                SleepConditionVariableCS(&shared.changed, &shared.lock, INFINITE);
            if (shared.queue.empty())
                return 0;
            batch = std::move(shared.queue.front());
            shared.queue.pop_front();
            shared.writing = true;
            shared.writingLines = batch.lines;
        }
        const auto size = static_cast<DWORD>(batch.text.size());
        DWORD written = 0;
        const BOOL ok = shared.write(shared.file, batch.text.data(), size, &written);
        // A write cut short without an error is what a full disk does.
        DWORD error = ERROR_SUCCESS;
        if (!ok)
            error = GetLastError();
        else if (written != size)
            error = ERROR_DISK_FULL;
        std::optional<size_t> kept; // the batch's lines in the target
        if (ok && written == size)
            shared.end.QuadPart += size;
        else if (shared.canCut)
            kept = CutToLastWholeLine(shared.file, shared.end, batch.text);

        FrameLogFile::Shared::Lock lock(shared);
        shared.writing = false;
        shared.writingLines = 0;
        if (!ok || written != size) {
            // The batch's lines not left in the file are lost; a pipe or a
            // device cannot say what it took, so up to all of them.
            shared.linesLost += batch.lines - std::min(kept.value_or(0), batch.lines);
            shared.lostAtMost = shared.lostAtMost || !kept;
            shared.Stop(error);
        }
        WakeAllConditionVariable(&shared.changed);
    }
}

FrameLogFile::FrameLogFile() : FrameLogFile(WriteWholeBatch) {}

FrameLogFile::FrameLogFile(WriteFunction write) : m_write(write) {}

FrameLogFile::~FrameLogFile() {
    if (!IsOpen())
        return;
    const std::string path = m_shared->path;
    Close();
    // Not lines of the log, which candump readers must read whole: for a
    // debugger (under Wine, WINEDEBUG=+debugstr).
    if (m_extendedLeftOut != 0)
        Note(std::to_string(m_extendedLeftOut) +
             " observed updates in extended format were left out of " + path);
    if (m_lastFrameRowLeftOut != 0)
        Note(std::to_string(m_lastFrameRowLeftOut) +
             " observed updates naming the Last Frame row were left out of " + path);
}

BOOL FrameLogFile::Open(const char* path) {
    // Written at the end, where the file ended when it was opened: the file
    // is not shared for writing, so the end stays ours.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    auto shared = std::make_shared<Shared>();
    shared->file = file;
    shared->path = path;
    shared->write = m_write;
    // A pipe or a device has no end to go to; it is written as it comes.
    LARGE_INTEGER zero{};
    shared->canCut = GetFileType(file) == FILE_TYPE_DISK &&
                     SetFilePointerEx(file, zero, &shared->end, FILE_END) != FALSE;
    auto* handedOver = new std::shared_ptr<Shared>(shared);
    m_thread = CreateThread(nullptr, 0, WriteBatches, handedOver, 0, nullptr);
    if (m_thread == nullptr) {
        delete handedOver;
        return FALSE; // the file closes with `shared`
    }
    m_shared = std::move(shared);
    return TRUE;
}

BOOL FrameLogFile::IsOpen() const {
    return m_shared != nullptr;
}

void FrameLogFile::Append(const LoggedFrame& frame) {
    if (!IsOpen())
        return;
    if (m_shared->stopped) {
        ++m_linesNotHandedOver;
        return;
    }
    AppendLogLine(m_buffer, frame, kInterfaceName);
    ++m_bufferLines;
    if (m_buffer.size() >= kFlushBytes)
        Flush();
}

void FrameLogFile::CountLeftOut(size_t extendedUpdates, size_t lastFrameRowUpdates) {
    m_extendedLeftOut += extendedUpdates;
    m_lastFrameRowLeftOut += lastFrameRowUpdates;
}

void FrameLogFile::Flush() {
    if (!IsOpen() || m_buffer.empty())
        return;
    Batch batch{std::move(m_buffer), m_bufferLines};
    m_buffer.clear();
    m_bufferLines = 0;
    Shared::Lock lock(*m_shared);
    if (m_shared->stopped) {
        m_linesNotHandedOver += batch.lines;
        return;
    }
    if (m_shared->queue.size() >= kMaxQueuedBatches) {
        m_shared->queue.push_back(std::move(batch)); // lost with the rest
        m_shared->Stop(kCannotKeepUp);
        return;
    }
    m_shared->queue.push_back(std::move(batch));
    WakeAllConditionVariable(&m_shared->changed);
}

std::string FrameLogFile::TakeFailureMessage() {
    if (!IsOpen())
        return "";
    Shared::Lock lock(*m_shared);
    if (m_shared->error == ERROR_SUCCESS || m_shared->failureSaid)
        return "";
    m_shared->failureSaid = true;
    return "The log file " + m_shared->path + " could not be written (error " +
           std::to_string(m_shared->error) + "); logging has stopped.";
}

bool FrameLogFile::WaitUntilWritten(DWORD timeoutMs) {
    if (!IsOpen())
        return true;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    Shared::Lock lock(*m_shared);
    while (!m_shared->queue.empty() || m_shared->writing) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline || (!SleepConditionVariableCS(&m_shared->changed, &m_shared->lock,
                                                          static_cast<DWORD>(deadline - now)) &&
                                GetLastError() != ERROR_TIMEOUT))
            return false;
    }
    return true;
}

size_t FrameLogFile::Close() {
    if (!IsOpen())
        return 0;
    // The last lines go with the rest, past the queue's bound: the end
    // decides below what the target could not take.
    {
        Shared::Lock lock(*m_shared);
        if (!m_shared->stopped && !m_buffer.empty())
            m_shared->queue.push_back({std::move(m_buffer), m_bufferLines});
        else
            m_linesNotHandedOver += m_bufferLines;
        m_shared->ending = true;
        WakeAllConditionVariable(&m_shared->changed);
    }
    m_buffer.clear();
    m_bufferLines = 0;
    const bool ended = WaitForSingleObject(m_thread, kEndWaitMs) == WAIT_OBJECT_0;
    CloseHandle(m_thread);
    m_thread = nullptr;

    size_t lost = 0;
    bool atMost = false;
    std::string why;
    {
        Shared::Lock lock(*m_shared);
        if (!ended) {
            // The writer is held by the target; it is left to end with the
            // process. What it has not taken is lost, and so, as far as the
            // log can tell, is the batch in its write: the process's end may
            // cut that write anywhere.
            for (const Batch& batch : m_shared->queue)
                lost += batch.lines;
            m_shared->queue.clear();
            lost += m_shared->writingLines;
            atMost = m_shared->writing;
            why = "the log's target did not take them within " + std::to_string(kEndWaitMs / 1000) +
                  " s of the end";
        }
        // A failure the dialog had no more chance to say: of the last writes.
        if (m_shared->error != ERROR_SUCCESS && !m_shared->failureSaid) {
            m_shared->failureSaid = true;
            lost += m_shared->linesLost + m_linesNotHandedOver;
            atMost = atMost || m_shared->lostAtMost;
            why = "a write failed (error " + std::to_string(m_shared->error) +
                  ") and the log stopped";
        }
    }
    if (lost != 0)
        Note(std::string(atMost ? "up to " : "") + std::to_string(lost) + " lines for " +
             m_shared->path + " were lost: " + why);
    m_shared.reset();
    return lost;
}

void FrameLogFile::Note(const std::string& text) const {
    const std::string line = "ZarnAPI Demo: " + text + "\n";
    OutputDebugStringA(line.c_str());
}
