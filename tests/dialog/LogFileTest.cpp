// The log file: every frame the dialog shows is appended once, as a candump
// log line in Unix time (the interface's stamps tied to the PC's clock, which
// the tests set), the lines of a fetch in time order, handed to the log's
// writer once a second and when the dialog ends; an observed update in
// extended format or of the Last Frame row is left out; a write that fails
// or a target that stalls is said once and ends the log, and the dialog never
// waits for it. The lines are read back with the candump line parser; a copy
// of the log is left in the test's folder as candump_peer.log, with the
// identifiers and data expected of it, for the check with can-utils and
// python-can that CTest runs next (tests/dialog/CheckCandumpPeers.sh).
#include "tests/dialog/DialogTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "candump/CandumpLine.h"
#include "tests/support/DebugOutputCatcher.h"
#include "tests/support/DemoRemote.h"
#include "log/FrameLogFile.h"

namespace {

using namespace online_data;

// How long a test waits for the log's writer to write what it was handed.
constexpr DWORD kWriterPatienceMs = 30000;

// The PC's clock the dialog is given: 9 December 2025, 07:06:40.123456 UTC.
constexpr uint64_t kPcNowNs = 1'765'263'600'123'456'000;
uint64_t g_pcNowNs = kPcNowNs;
uint64_t TestPcClock() {
    return g_pcNowNs;
}

// The Unix time of a stamp when the log's clock was tied to kPcNowNs at the
// stamp `tie`: the interface's spacing, the shorter way round the count.
uint64_t UnixNsOf(uint32_t timeStamp, uint32_t tie) {
    const int64_t units = static_cast<int32_t>(timeStamp - tie);
    return kPcNowNs + static_cast<uint64_t>(units * static_cast<int64_t>(kNsPerTimeStampUnit));
}

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Everything a pipe's reader gets until the writer lets the pipe go.
std::string ReadAll(HANDLE reader) {
    std::string all;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(reader, chunk, sizeof chunk, &read, nullptr) && read != 0)
        all.append(chunk, read);
    return all;
}

// A pipe that takes 4 KB, whose reader reads only when the test says.
HANDLE StalledPipe(const std::string& path) {
    return CreateNamedPipeA(path.c_str(), PIPE_ACCESS_INBOUND,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, 4096, 0,
                            nullptr);
}

// The lines of a log text; each must be a whole candump line.
std::vector<std::string> WholeLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        EXPECT_TRUE(ParseCandumpLine(line).line) << line;
        lines.push_back(line);
    }
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    return lines;
}

struct Frame {
    IdentifierFormat format;
    uint32_t identifier;
    std::vector<uint8_t> data;
    uint32_t timeStamp;
};

FrameFields FieldsOf(const Frame& frame) {
    FrameFields fields;
    fields.format = frame.format;
    fields.identifier = frame.identifier;
    fields.dataLength = static_cast<uint8_t>(frame.data.size());
    for (size_t i = 0; i < frame.data.size(); ++i)
        fields.data[i] = frame.data[i];
    fields.timeStamp = frame.timeStamp;
    return fields;
}
FrameRecord RecordOf(const Frame& frame) {
    return EncodeFrameRecord(FieldsOf(frame));
}

// "ID#DATA" as candump writes it: 3 hex digits standard, 8 extended.
std::string IdAndData(const Frame& frame) {
    char text[16];
    std::snprintf(text, sizeof text, frame.format == IdentifierFormat::Extended ? "%08X#" : "%03X#",
                  static_cast<unsigned>(frame.identifier));
    std::string line = text;
    for (uint8_t byte : frame.data) {
        std::snprintf(text, sizeof text, "%02X", byte);
        line += text;
    }
    return line;
}

constexpr IdentifierFormat kStd = IdentifierFormat::Standard;
constexpr IdentifierFormat kExt = IdentifierFormat::Extended;

// What the fetches below show, in the order shown. The observed rows after
// the settings download are 10A, 200 and 300.
const Frame kLastFrame{kStd, 0x10A, {0x01, 0xAB, 0x7F}, 1234567};
const Frame kUpdateOf200{kStd, 0x200, {0x11, 0x22}, 1240000};
// Extended: the frame matched the row's 11 bits, its identifier is not known.
const Frame kUpdateOf300{kExt, 0x300, {1, 2, 3, 4, 5, 6, 7, 8}, 1250000};
// An update under the Last Frame row's own index, which names no identifier.
const Frame kUpdateOfLastFrameRow{kStd, 0x000, {0x77}, 1270000};
const Frame kSent{kStd, 0x101, {0x55}, 1260001};
// A trace frame older than the Last Frame shown before it.
const Frame kEarlier{kStd, 0x7DF, {0x02, 0x01, 0x00}, 1230000};
const Frame kExtended{kExt, 0x18FEF100, {0xDE, 0xAD, 0xBE, 0xEF}, 1260002};
const Frame kSequence[] = {{kStd, 0x101, {0xFE, 0xA9, 0x81, 0, 0, 0, 0x12}, 1300000},
                           {kStd, 0x541, {0x81, 0x03, 0x01, 0, 0x2F}, 1300010},
                           {kExt, 0x1ABCDEF0, {}, 0xFFFFFFFF}};
// The newest frame of the first fetch: its stamp is tied to the PC's clock.
constexpr uint32_t kTieStamp = 1260002;
const Frame kLater{kStd, 0x10A, {0x01, 0xAB, 0x80}, 1400000};

class LogFileTest : public DemoDialogTest {
  protected:
    void SetUp() override {
        DemoDialogTest::SetUp();
        DeleteFileA(LogPath().c_str());
        ASSERT_TRUE(m_log.Open(LogPath().c_str()));
        m_dialog->SetFrameLog(&m_log);
        g_pcNowNs = kPcNowNs;
        m_dialog->SetPcClock(TestPcClock);
        GoOnline();
    }
    static std::string LogPath() { return ProgramFolder() + "candump_log_test.log"; }
    // What the writer has written of all that was handed to it.
    std::string LogText() {
        EXPECT_TRUE(m_log.WaitUntilWritten(kWriterPatienceMs));
        return FileText(LogPath());
    }
    // The dialog keeps the last frame counter it showed for the whole process
    // (never reset), so these counters are this suite's own: a counter another
    // test left behind would hide the Last Frame.
    static constexpr uint16_t kCounter = 0x0A01, kNextCounter = 0x0A02, kLastCounter = 0x0A03;

    void FetchAll() {
        Fetch(OnlineBufferBuilder()
                  .LastFrame(kCounter, RecordOf(kLastFrame))
                  .ObservedUpdates(1, {EncodeObservedUpdate(1, FieldsOf(kUpdateOf200)),
                                       EncodeObservedUpdate(2, FieldsOf(kUpdateOf300)),
                                       EncodeObservedUpdate(9, FieldsOf(kUpdateOf200)),
                                       // the Last Frame again, as its row's update
                                       EncodeObservedUpdate(0, FieldsOf(kLastFrame))})
                  .Trace(kDirectTraceKind, 0,
                         {RecordOf(kSent), RecordOf(kExtended), RecordOf(kEarlier)}),
              3);
        // Shown once: the same counter again, the first part of a sequence;
        // the Last Frame row (row 3 now) named by an update.
        Fetch(OnlineBufferBuilder()
                  .LastFrame(kCounter, RecordOf(kLastFrame))
                  .ObservedUpdates(1, {EncodeObservedUpdate(3, FieldsOf(kUpdateOfLastFrameRow))})
                  .Trace(kBufferedTraceKind, kFirstPartFlag,
                         {RecordOf(kSequence[0]), RecordOf(kSequence[1])}),
              3);
        Fetch(OnlineBufferBuilder().Trace(kBufferedTraceKind, kLastPartFlag,
                                          {RecordOf(kSequence[2])}),
              1);
    }

    FrameLogFile m_log;
};

// Each bus frame once (the Last Frame and its row's update are one line, a
// Last Frame shown again in a later fetch is not written again), the lines of
// a fetch in time order, the extended update and the update of the Last Frame
// row left out; the times are Unix times, the newest frame of the first fetch
// taken as the PC's clock.
TEST_F(LogFileTest, EveryFrameShownIsLoggedOnceInTimeOrderAndReadsBack) {
    FetchAll();
    const auto observed = ListRows(IDC_LIST_OBSERVED);
    ASSERT_EQ(observed.size(), 4u);    // three observed rows and the Last Frame row
    EXPECT_EQ(observed[2][2], "XTD");  // shown, though not logged
    EXPECT_EQ(observed[3][4], "77  "); // shown, though not logged
    g_pcNowNs += 3'000'000'000;        // the stamps' spacing counts, not the PC's clock's
    for (int tick = 0; tick < 9; ++tick)
        Tick();
    EXPECT_EQ(LogText(), ""); // still in the buffer
    Tick();                   // a second's worth of ticks
    std::string afterTicks = LogText();
    EXPECT_NE(afterTicks, "");
    // The Last Frame again, by a new counter: already written.
    Fetch(OnlineBufferBuilder().LastFrame(kNextCounter, RecordOf(kLastFrame)), 1);
    // The last lines go out when the dialog ends.
    Fetch(OnlineBufferBuilder().LastFrame(kLastCounter, RecordOf(kLater)), 1);
    EXPECT_EQ(LogText(), afterTicks);
    m_dialog->DestroyWindow();

    // The sequence's last stamp, 0xFFFFFFFF, is nearer to the count's other
    // stamps as 126 s before them than as 5 days after.
    const std::vector<Frame> expected = {kEarlier,     kLastFrame,   kUpdateOf200, kSent, kExtended,
                                         kSequence[2], kSequence[0], kSequence[1], kLater};
    std::istringstream lines(LogText());
    std::string line;
    // For the peers' check: the log and, per line, the identifier and data.
    CopyFileA(LogPath().c_str(), (ProgramFolder() + "candump_peer.log").c_str(), FALSE);
    std::ofstream expectedFile(ProgramFolder() + "candump_peer.expected", std::ios::binary);
    size_t index = 0;
    for (; std::getline(lines, line); ++index) {
        SCOPED_TRACE(line);
        ASSERT_LT(index, expected.size());
        const Frame& frame = expected[index];
        CandumpParse parse = ParseCandumpLine(line);
        ASSERT_TRUE(parse.line) << CandumpErrorText(parse.error);
        EXPECT_EQ(parse.line->interfaceName, "zarn0");
        // Whole microseconds, as candump writes them.
        EXPECT_EQ(parse.line->timeNs, UnixNsOf(frame.timeStamp, kTieStamp) / 1000 * 1000);
        EXPECT_EQ(parse.line->frame.id, frame.identifier);
        EXPECT_EQ(parse.line->frame.format, frame.format);
        ASSERT_EQ(parse.line->frame.length, frame.data.size());
        for (size_t i = 0; i < frame.data.size(); ++i)
            EXPECT_EQ(parse.line->frame.data[i], frame.data[i]) << "byte " << i;
        EXPECT_EQ(line.substr(line.find(' ', line.find(' ') + 1) + 1), IdAndData(frame));
        expectedFile << IdAndData(frame) << '\n';
    }
    EXPECT_EQ(index, expected.size());
}

TEST(FrameLogFileTest, LinesAreAppendedToAnExistingFileAndWrittenAtTheEnd) {
    std::string path = ProgramFolder() + "frame_log_append.log";
    {
        std::ofstream existing(path, std::ios::binary | std::ios::trunc);
        existing << "(0000000001.000000) zarn0 7FF#\n";
    }
    {
        FrameLogFile log;
        ASSERT_TRUE(log.Open(path.c_str()));
        log.Append(LoggedFrameOf(RecordOf(kSent)));
        log.Flush();
        log.Append(LoggedFrameOf(RecordOf(kExtended))); // written when the log ends
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "(0000000001.000000) zarn0 7FF#\n"
                          "(0000000126.000100) zarn0 101#55\n"
                          "(0000000126.000200) zarn0 18FEF100#DEADBEEF\n");
    file.close();
    DeleteFileA(path.c_str());
}

using NoLogTest = DemoDialogTest;

// A log whose file cannot be opened: the dialog given it goes online and
// shows what it fetches as before, and no file or folder is made, neither at
// the flush a second's ticks bring, nor when the dialog ends, nor when the
// log does.
TEST_F(NoLogTest, NoLogWithoutAFile) {
    const std::string folder = ProgramFolder() + "no such folder";
    const std::string path = folder + "\\x.log";
    ASSERT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    {
        FrameLogFile log;
        EXPECT_FALSE(log.Open(path.c_str()));
        EXPECT_FALSE(log.IsOpen());
        log.Append(LoggedFrameOf(RecordOf(kSent))); // nothing to write to: no effect
        log.Flush();

        m_dialog->SetFrameLog(&log);
        GoOnline();
        EXPECT_EQ(m_dialog->m_nState, STATE_ONLINE);
        Fetch(OnlineBufferBuilder().Trace(kDirectTraceKind, 0, {RecordOf(kSent)}), 1);
        EXPECT_EQ(ListRows(IDC_LIST_TRACE), (Rows{{"00:02:06.000", "101", "STD", "Rx", "55  "}}));
        for (int tick = 0; tick < 10; ++tick)
            Tick();
        m_dialog->DestroyWindow();
        m_dialog->SetFrameLog(nullptr);
        EXPECT_FALSE(log.IsOpen());
    }
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A Go Online ties the clock anew and forgets the frames written: a device
// may start its count again, and the same frame at the same stamp is then
// another frame.
TEST_F(LogFileTest, EachGoOnlineTiesTheClockAnew) {
    Fetch(OnlineBufferBuilder().Trace(kDirectTraceKind, 0, {RecordOf(kSent)}), 1);
    Click(IDC_BTN_OFFLINE);
    Click(IDC_BTN_ONLINE);
    g_pcNowNs = kPcNowNs + 60'000'000'000; // a minute later
    Fetch(OnlineBufferBuilder().Trace(kDirectTraceKind, 0, {RecordOf(kSent), RecordOf(kEarlier)}),
          1);
    m_dialog->DestroyWindow();
    const std::vector<std::string> lines = WholeLines(LogText());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "(1765263600.123456) zarn0 101#55");
    EXPECT_EQ(lines[1], "(1765263657.123356) zarn0 7DF#020100"); // 3.0001 s before 101
    EXPECT_EQ(lines[2], "(1765263660.123456) zarn0 101#55");
}

// A log whose writes really fail or stall. The failure is said once, with the
// application title, OK and no icon; nothing more is written; what got out is
// whole lines; the dialog runs on.
class FailingLogTest : public DemoDialogTest {
  protected:
    void SetUp() override {
        DemoDialogTest::SetUp();
        m_dialog->SetPcClock(TestPcClock);
        g_pcNowNs = kPcNowNs;
    }
    // Fetches direct traces of `frames` frames of 101 in all, 13 a fetch
    // (a block's worth), each at a stamp of its own, and lets a second's
    // ticks go by; the lines so handed to the log.
    size_t FetchAndTick(int frames) {
        for (int first = 0; first < frames; first += 13) {
            std::vector<FrameRecord> records;
            for (int i = first; i < frames && i < first + 13; ++i) {
                Frame frame = kSent;
                frame.timeStamp = m_nextStamp++;
                records.push_back(RecordOf(frame));
            }
            Fetch(OnlineBufferBuilder().Trace(kDirectTraceKind, 0, records), 1);
        }
        for (int tick = 0; tick < 10; ++tick)
            Tick();
        return static_cast<size_t>(frames);
    }
    void ExpectSaidOnce(const std::vector<CaughtWindow>& caught, const std::string& path,
                        const char* error) {
        ASSERT_EQ(caught.size(), 1u);
        EXPECT_EQ(caught[0].caption, "ZarnAPI Demo");
        EXPECT_EQ(caught[0].text, "The log file " + path + " could not be written (error " + error +
                                      "); logging has stopped.");
        EXPECT_EQ(caught[0].buttons, 1);
        EXPECT_FALSE(caught[0].visibleIcon);
    }
    // The dialog runs on: a fetch after the failure is shown.
    void ExpectDialogRunsOn() {
        EXPECT_EQ(m_dialog->m_nState, STATE_ONLINE);
        Fetch(OnlineBufferBuilder().Trace(kDirectTraceKind, 0, {RecordOf(kExtended)}), 1);
        EXPECT_EQ(ListRows(IDC_LIST_TRACE).back()[1], "63F");
    }

    uint32_t m_nextStamp = 1000000;
};

TEST_F(FailingLogTest, APipeWhoseReaderHasGone) {
    const std::string path = "\\\\.\\pipe\\zarn_failing_log_test";
    HANDLE reader = CreateNamedPipeA(path.c_str(), PIPE_ACCESS_INBOUND,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, 1 << 16,
                                     0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    FrameLogFile log;
    ASSERT_TRUE(log.Open(path.c_str()));
    m_dialog->SetFrameLog(&log);
    GoOnline();
    {
        ModalCatcher catcher(m_dialog->m_hWnd);
        FetchAndTick(13);
        EXPECT_TRUE(log.WaitUntilWritten(kWriterPatienceMs));
        Tick();
        EXPECT_TRUE(catcher.Caught().empty());
    }
    std::string got(4096, '\0');
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(reader, &got[0], static_cast<DWORD>(got.size()), &read, nullptr));
    got.resize(read);
    CloseHandle(reader);

    ModalCatcher catcher(m_dialog->m_hWnd);
    FetchAndTick(13); // the flush finds no reader
    EXPECT_TRUE(log.WaitUntilWritten(kWriterPatienceMs));
    FetchAndTick(13); // stopped: no write, nothing said again
    ExpectDialogRunsOn();
    m_dialog->DestroyWindow();                     // nor at the end
    ExpectSaidOnce(catcher.Caught(), path, "232"); // ERROR_NO_DATA
    EXPECT_EQ(log.TakeFailureMessage(), "");

    // Thirteen whole lines, as the first second's flush wrote them.
    EXPECT_EQ(WholeLines(got).size(), 13u);
}

TEST_F(FailingLogTest, ADeviceThatIsAlwaysFull) {
    const std::string path = "Z:\\dev\\full";
    FrameLogFile log;
    ASSERT_TRUE(log.Open(path.c_str()));
    m_dialog->SetFrameLog(&log);
    GoOnline();
    ModalCatcher catcher(m_dialog->m_hWnd);
    FetchAndTick(13);
    EXPECT_TRUE(log.WaitUntilWritten(kWriterPatienceMs));
    FetchAndTick(13);
    ExpectDialogRunsOn();
    m_dialog->DestroyWindow();
    ExpectSaidOnce(catcher.Caught(), path, "112");
}

// A disk whose space runs out in the middle of a batch, as the log file's
// write function: the writes until then pass whole, the short one puts only
// `g_shortBytes` bytes into the file and fails, or reports success with the
// count it wrote; every later write passes whole again, so a write the log
// should no longer make shows in the file. A failed write's count is not to
// be trusted, and this one lies. (A file system of fixed size would need a
// mount, which neither CI nor a developer's machine lets a test make, and
// whose last free bytes Wine's own writes could take; the seam gives a real
// short write on a real file at an exact byte in every build.)
enum class ShortWrite { FailsClaimingAll, FailsClaimingNone, SucceedsShort };
ShortWrite g_shortWrite = ShortWrite::FailsClaimingAll;
int g_wholeWrites = 0;  // writes to pass whole before the short one
DWORD g_shortBytes = 0; // what the short write puts in
bool g_shortDone = false;
HANDLE g_release = nullptr; // set: the short write waits for it

BOOL WriteRunningOutOfSpace(HANDLE file, const char* data, DWORD size, DWORD* written) {
    if (g_wholeWrites > 0 || g_shortDone) {
        --g_wholeWrites;
        return WriteFile(file, data, size, written, nullptr);
    }
    g_shortDone = true;
    if (g_release != nullptr)
        WaitForSingleObject(g_release, INFINITE);
    DWORD put = 0;
    if (!WriteFile(file, data, std::min(size, g_shortBytes), &put, nullptr))
        return FALSE;
    switch (g_shortWrite) {
    case ShortWrite::FailsClaimingAll:
        *written = size;
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    case ShortWrite::FailsClaimingNone:
        *written = 0;
        SetLastError(ERROR_HANDLE_DISK_FULL);
        return FALSE;
    case ShortWrite::SucceedsShort:
        *written = put;
        return TRUE;
    }
    return FALSE;
}

// The batch cut short loses only its cut line: its whole lines before the
// cut stay in the file, the cut line is taken off, and nothing is written
// after the failure, though the disk takes writes again.
TEST_F(FailingLogTest, AShortWriteKeepsEveryWholeLineAndEndsTheLog) {
    struct Case {
        ShortWrite shortWrite;
        const char* error;
    };
    const Case kCases[] = {
        {ShortWrite::FailsClaimingAll, "112"}, // ERROR_DISK_FULL
        {ShortWrite::FailsClaimingNone, "39"}, // ERROR_HANDLE_DISK_FULL
        {ShortWrite::SucceedsShort, "112"},    // cut short without an error: a full disk
    };
    const std::string path = ProgramFolder() + "short_write.log";
    const std::string before = "(0000000001.000000) zarn0 7FF#\n";
    GoOnline();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.error);
        {
            std::ofstream existing(path, std::ios::binary | std::ios::trunc);
            existing << before;
        }
        g_shortWrite = c.shortWrite;
        g_wholeWrites = 1;
        g_shortDone = false;
        FrameLogFile log(WriteRunningOutOfSpace);
        ASSERT_TRUE(log.Open(path.c_str()));
        m_dialog->SetFrameLog(&log);
        Click(IDC_BTN_OFFLINE); // a new tie and no memory of other cases' lines
        Click(IDC_BTN_ONLINE);

        ModalCatcher catcher(m_dialog->m_hWnd);
        FetchAndTick(13);
        ASSERT_TRUE(log.WaitUntilWritten(kWriterPatienceMs));
        const size_t lineBytes = (FileText(path).size() - before.size()) / 13;
        ASSERT_EQ(FileText(path).size(), before.size() + 13 * lineBytes); // lines of one width
        // Two whole lines and half of the third of the next batch get in,
        // while lines shown meanwhile wait in the dialog's buffer.
        g_shortBytes = static_cast<DWORD>(2 * lineBytes + lineBytes / 2);
        g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        FetchAndTick(13);
        Fetch(OnlineBufferBuilder().Trace(kDirectTraceKind, 0, {RecordOf(kExtended)}), 1);
        SetEvent(g_release);
        ASSERT_TRUE(log.WaitUntilWritten(kWriterPatienceMs));
        CloseHandle(g_release);
        g_release = nullptr;
        FetchAndTick(13); // said here; nothing more written, the waiting lines neither
        FetchAndTick(13);
        EXPECT_TRUE(log.WaitUntilWritten(kWriterPatienceMs));
        EXPECT_TRUE(g_shortDone);
        ExpectSaidOnce(catcher.Caught(), path, c.error);

        const std::string text = FileText(path);
        EXPECT_EQ(text.size(), before.size() + 15 * lineBytes);
        const std::vector<std::string> lines = WholeLines(text);
        ASSERT_EQ(lines.size(), 1u + 15u);
        EXPECT_EQ(lines[0] + "\n", before);
        m_dialog->SetFrameLog(nullptr);
    }
    DeleteFileA(path.c_str());
}

// The last writes fail when the dialog can no longer say so: the write it
// held when the dialog ended puts two lines and a half into the file, and the
// batches behind it (one handed over a second later, one as the dialog ends)
// are dropped. The end says on the debugger output how many lines were lost,
// and no message box comes.
TEST_F(FailingLogTest, AFailureOfTheLastWritesIsSaidWithTheLinesLost) {
    const std::string path = ProgramFolder() + "last_writes.log";
    DeleteFileA(path.c_str());
    g_shortWrite = ShortWrite::FailsClaimingAll;
    g_wholeWrites = 1;
    g_shortDone = false;
    FrameLogFile log(WriteRunningOutOfSpace);
    ASSERT_TRUE(log.Open(path.c_str()));
    m_dialog->SetFrameLog(&log);
    GoOnline();
    ModalCatcher catcher(m_dialog->m_hWnd);
    FetchAndTick(13);
    ASSERT_TRUE(log.WaitUntilWritten(kWriterPatienceMs));
    const size_t lineBytes = FileText(path).size() / 13;
    ASSERT_EQ(FileText(path).size(), 13 * lineBytes); // lines of one width
    g_shortBytes = static_cast<DWORD>(2 * lineBytes + lineBytes / 2);
    g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    FetchAndTick(13); // held in the write until released
    FetchAndTick(13);
    Fetch(OnlineBufferBuilder().Trace(kDirectTraceKind, 0, {RecordOf(kExtended)}), 1);
    m_dialog->DestroyWindow();
    m_dialog->SetFrameLog(nullptr);
    SetEvent(g_release);
    size_t lost = 0;
    std::string said;
    {
        DebugOutputCatcher debugOutput;
        lost = log.Close();
        said = DebugOutputCatcher::Text();
    }
    EXPECT_EQ(lost, 11u + 13u + 1u);
    EXPECT_EQ(said, "ZarnAPI Demo: 25 lines for " + path +
                        " were lost: a write failed (error 112) and the log stopped\n");
    CloseHandle(g_release);
    g_release = nullptr;
    EXPECT_TRUE(g_shortDone);
    EXPECT_TRUE(catcher.Caught().empty());
    EXPECT_EQ(WholeLines(FileText(path)).size(), 13u + 2u);
    DeleteFileA(path.c_str());
}

// A pipe whose reader is there but never reads: the log's writer waits in its
// write, the dialog does not. It answers every click while the batches queue
// up; when the queue is full, "cannot keep up" (ERROR_BUSY) is said once. At
// the end the log waits for the target no more than 2 s, and the batch still
// in the write then is said in the debugger output as lost, at most; the
// lines the reader gets when it reads at last are whole.
class StalledPipeTest : public FailingLogTest {
  protected:
    void SetUp() override {
        FailingLogTest::SetUp();
        static int pipes = 0;
        m_path = "\\\\.\\pipe\\zarn_stalled_log_" + std::to_string(GetCurrentProcessId()) + "_" +
                 std::to_string(++pipes);
        m_reader = StalledPipe(m_path);
        ASSERT_NE(m_reader, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        if (m_reader != INVALID_HANDLE_VALUE)
            CloseHandle(m_reader);
        FailingLogTest::TearDown();
    }
    // Should the dialog ever wait in a write, the reader goes after a minute,
    // which fails the write and frees the dialog: the test then fails instead
    // of hanging.
    class Watchdog {
      public:
        explicit Watchdog(HANDLE& reader)
            : m_reader(reader), m_done(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
              m_thread(CreateThread(nullptr, 0, Watch, this, 0, nullptr)) {}
        ~Watchdog() {
            SetEvent(m_done);
            WaitForSingleObject(m_thread, INFINITE);
            CloseHandle(m_thread);
            CloseHandle(m_done);
        }
        Watchdog(const Watchdog&) = delete;
        Watchdog& operator=(const Watchdog&) = delete;
        bool Bit() const { return m_bit; }

      private:
        static DWORD WINAPI Watch(void* self) {
            auto* watchdog = static_cast<Watchdog*>(self);
            if (WaitForSingleObject(watchdog->m_done, 60000) == WAIT_TIMEOUT) {
                watchdog->m_bit = true;
                DisconnectNamedPipe(watchdog->m_reader);
            }
            return 0;
        }
        HANDLE& m_reader;
        HANDLE m_done;
        HANDLE m_thread;
        volatile bool m_bit = false;
    };
    // One round: four fetches of 13 lines and a second's ticks, then a click whose
    // effect shows (Clear empties the trace list); FALSE if the dialog was
    // held.
    bool RoundAnswered() {
        Watchdog watchdog(m_reader);
        m_handed += FetchAndTick(52);
        EXPECT_EQ(static_cast<int>(ListRows(IDC_LIST_TRACE).size()), 52);
        Click(IDC_BTN_CLEAR);
        EXPECT_TRUE(ListRows(IDC_LIST_TRACE).empty());
        return !watchdog.Bit();
    }
    std::string m_path;
    HANDLE m_reader = INVALID_HANDLE_VALUE;
    size_t m_handed = 0;
};

TEST_F(StalledPipeTest, TheDialogAnswersWhileTheLogCannotKeepUp) {
    FrameLogFile log;
    ASSERT_TRUE(log.Open(m_path.c_str()));
    m_dialog->SetFrameLog(&log);
    GoOnline();
    ModalCatcher catcher(m_dialog->m_hWnd);
    // The pipe takes a few batches; then kMaxQueuedBatches wait, and one more
    // is too many.
    int rounds = 0;
    while (catcher.Caught().empty() && rounds < 100) {
        ASSERT_TRUE(RoundAnswered()) << "the dialog waited for the log in round " << rounds;
        ++rounds;
    }
    EXPECT_GT(rounds, static_cast<int>(FrameLogFile::kMaxQueuedBatches));
    ASSERT_TRUE(RoundAnswered());
    ASSERT_TRUE(RoundAnswered());
    ExpectDialogRunsOn();
    m_dialog->DestroyWindow();
    ExpectSaidOnce(catcher.Caught(), m_path, "170");
    m_dialog->SetFrameLog(nullptr);
    // The queue was dropped when the log stopped: only the batch in the
    // write, a round's lines, is left to lose.
    size_t lost = 0;
    std::string said;
    {
        DebugOutputCatcher debugOutput;
        lost = log.Close(); // after kEndWaitMs, the writer still in its write
        said = DebugOutputCatcher::Text();
    }
    EXPECT_EQ(lost, 52u);
    EXPECT_EQ(said, "ZarnAPI Demo: up to 52 lines for " + m_path +
                        " were lost: the log's target did not take them within 2 s of the end\n");
    // The reader reads at last: the writer, still alive in this process,
    // ends its write and lets the pipe go.
    const std::vector<std::string> lines = WholeLines(ReadAll(m_reader));
    EXPECT_GT(lines.size(), 0u);
    EXPECT_LT(lines.size(), m_handed);
}

// The end of the demo with its log's target stalled, in a process that
// really ends (tests/dialog/LogEndChild.cpp ends as the demo does): its log
// hands batches of 500 lines to a pipe whose reader does not read, so the
// writer is held in its first write. The end waits kEndWaitMs and says on the
// debugger output that up to every line handed over was lost, the batch in
// the write among them; the process then ends with exit code 0, the writer
// still in that write. When the reader reads at last, it gets the first lines
// in order, whole, and perhaps the start of one more: the process's end cut
// the write. (In the test's own process the write would go on once read.)
TEST(LogEndTest, AnEndWithTheWriterHeldCountsItsBatchLost) {
    const std::string pipe = "\\\\.\\pipe\\zarn_log_end_" + std::to_string(GetCurrentProcessId());
    HANDLE reader = StalledPipe(pipe);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    const std::string report = ProgramFolder() + "log_end_child.txt";
    DeleteFileA(report.c_str());
    // Three batches of 500 lines, and 400 handed over at the end.
    constexpr size_t kLines = 1900, kBatchLines = 500;
    DemoProcess child;
    ASSERT_TRUE(child.Start(ProgramFolder() + "log_end_child.exe",
                            "\"" + pipe + "\" " + std::to_string(kLines) + " " +
                                std::to_string(kBatchLines) + " \"" + report + "\""));
    const ULONGLONG started = GetTickCount64();
    EXPECT_EQ(child.WaitForExit(kWriterPatienceMs), 0);
    std::printf("the child ended %.1f s after its start\n",
                static_cast<double>(GetTickCount64() - started) / 1000.0);
    EXPECT_EQ(FileText(report),
              "ZarnAPI Demo: up to " + std::to_string(kLines) + " lines for " + pipe +
                  " were lost: the log's target did not take them within 2 s of the end\n");

    const std::string got = ReadAll(reader);
    CloseHandle(reader);
    size_t whole = 0;
    size_t start = 0;
    for (size_t end; (end = got.find('\n', start)) != std::string::npos; start = end + 1) {
        const CandumpParse parse = ParseCandumpLine(got.substr(start, end - start));
        ASSERT_TRUE(parse.line) << got.substr(start, end - start);
        EXPECT_EQ(parse.line->timeNs, 1'765'263'600'000'000'000 + whole * 100'000);
        ++whole;
    }
    if (start < got.size()) {
        EXPECT_TRUE(ParseCandumpLine(got.substr(start)).cutShort) << got.substr(start);
    }
    std::printf("the reader got %zu whole lines of the first batch's %zu%s\n", whole, kBatchLines,
                start < got.size() ? " and the start of one more" : "");
    EXPECT_LT(whole, kBatchLines);
    DeleteFileA(report.c_str());
}

} // namespace
