// The log file: every frame the dialog shows is appended once, as a candump
// log line, the lines of a fetch in time order, written once a second and when
// the dialog ends; an observed update in extended format is left out, and a
// write that fails is said once and ends the log. The lines are read
// back with the candump line parser; a copy of the log is left in the
// test's folder as candump_peer.log, with the identifiers and data expected
// of it, for the check with can-utils and python-can that CTest runs next
// (tests/dialog/CheckCandumpPeers.sh).
#include "tests/dialog/DialogTestSupport.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "candump/CandumpLine.h"
#include "ui/FrameLogFile.h"

namespace {

using namespace online_data;

std::string OwnFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\') + 1);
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
const Frame kSent{kStd, 0x101, {0x55}, 1260001};
// A trace frame older than the Last Frame shown before it.
const Frame kEarlier{kStd, 0x7DF, {0x02, 0x01, 0x00}, 1230000};
const Frame kExtended{kExt, 0x18FEF100, {0xDE, 0xAD, 0xBE, 0xEF}, 1260002};
const Frame kSequence[] = {{kStd, 0x101, {0xFE, 0xA9, 0x81, 0, 0, 0, 0x12}, 1300000},
                           {kStd, 0x541, {0x81, 0x03, 0x01, 0, 0x2F}, 1300010},
                           {kExt, 0x1ABCDEF0, {}, 0xFFFFFFFF}};

class LogFileTest : public DemoDialogTest {
  protected:
    void SetUp() override {
        DemoDialogTest::SetUp();
        DeleteFileA(LogPath().c_str());
        ASSERT_TRUE(m_log.Open(LogPath().c_str()));
        m_dialog->SetFrameLog(&m_log);
        GoOnline();
    }
    static std::string LogPath() { return OwnFolder() + "candump_log_test.log"; }
    static std::string LogText() {
        std::ifstream file(LogPath(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    void FetchAll() {
        Fetch(OnlineBufferBuilder()
                  .LastFrame(5, RecordOf(kLastFrame))
                  .ObservedUpdates(1, {EncodeObservedUpdate(1, FieldsOf(kUpdateOf200)),
                                       EncodeObservedUpdate(2, FieldsOf(kUpdateOf300)),
                                       EncodeObservedUpdate(9, FieldsOf(kUpdateOf200)),
                                       // the Last Frame again, as its row's update
                                       EncodeObservedUpdate(0, FieldsOf(kLastFrame))})
                  .Trace(kDirectTraceKind, 0,
                         {RecordOf(kSent), RecordOf(kExtended), RecordOf(kEarlier)}),
              3);
        // Shown once: the same counter again, the first part of a sequence.
        Fetch(OnlineBufferBuilder()
                  .LastFrame(5, RecordOf(kLastFrame))
                  .Trace(kBufferedTraceKind, kFirstPartFlag,
                         {RecordOf(kSequence[0]), RecordOf(kSequence[1])}),
              2);
        Fetch(OnlineBufferBuilder().Trace(kBufferedTraceKind, kLastPartFlag,
                                          {RecordOf(kSequence[2])}),
              1);
    }

    FrameLogFile m_log;
};

// Each bus frame once (the Last Frame and its row's update are one line), the
// lines of a fetch in time order, the extended update left out.
TEST_F(LogFileTest, EveryFrameShownIsLoggedOnceInTimeOrderAndReadsBack) {
    FetchAll();
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED)[2][2], "XTD"); // shown, though not logged
    for (int tick = 0; tick < 9; ++tick)
        Tick();
    EXPECT_EQ(LogText(), ""); // still in the buffer
    Tick();                   // a second's worth of ticks
    std::string afterTicks = LogText();
    EXPECT_NE(afterTicks, "");
    // The last lines go out when the dialog ends.
    Fetch(OnlineBufferBuilder().LastFrame(6, RecordOf(kLastFrame)), 1);
    EXPECT_EQ(LogText(), afterTicks);
    m_dialog->DestroyWindow();

    const std::vector<Frame> expected = {kEarlier,     kLastFrame,   kUpdateOf200,
                                         kSent,        kExtended,    kSequence[0],
                                         kSequence[1], kSequence[2], kLastFrame};
    std::istringstream lines(LogText());
    std::string line;
    // For the peers' check: the log and, per line, the identifier and data.
    CopyFileA(LogPath().c_str(), (OwnFolder() + "candump_peer.log").c_str(), FALSE);
    std::ofstream expectedFile(OwnFolder() + "candump_peer.expected", std::ios::binary);
    size_t index = 0;
    for (; std::getline(lines, line); ++index) {
        SCOPED_TRACE(line);
        ASSERT_LT(index, expected.size());
        const Frame& frame = expected[index];
        CandumpParse parse = ParseCandumpLine(line);
        ASSERT_TRUE(parse.line) << CandumpErrorText(parse.error);
        EXPECT_EQ(parse.line->interfaceName, "zarn0");
        EXPECT_EQ(parse.line->timeNs, uint64_t{frame.timeStamp} * 100000u);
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
    std::string path = OwnFolder() + "frame_log_append.log";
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
    const std::string folder = OwnFolder() + "no such folder";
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

// A log whose writes really fail: a pipe whose reader has gone after reading
// the first second's lines, and a device that is always full. The failure is
// said once, with the application title, OK and no icon; nothing more is
// written; what the reader got is whole lines; the dialog runs on.
class FailingLogTest : public DemoDialogTest {
  protected:
    // Fetches a direct trace of `frames` copies of kSent and lets a second's
    // ticks go by.
    void FetchAndTick(int frames) {
        std::vector<FrameRecord> records(static_cast<size_t>(frames), RecordOf(kSent));
        Fetch(OnlineBufferBuilder().Trace(kDirectTraceKind, 0, records), 1);
        for (int tick = 0; tick < 10; ++tick)
            Tick();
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
        EXPECT_TRUE(catcher.Caught().empty());
    }
    std::string got(4096, '\0');
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(reader, &got[0], static_cast<DWORD>(got.size()), &read, nullptr));
    got.resize(read);
    CloseHandle(reader);

    ModalCatcher catcher(m_dialog->m_hWnd);
    FetchAndTick(13); // the flush finds no reader
    FetchAndTick(13); // stopped: no write, nothing said again
    ExpectDialogRunsOn();
    m_dialog->DestroyWindow();                     // nor at the end
    ExpectSaidOnce(catcher.Caught(), path, "232"); // ERROR_NO_DATA
    EXPECT_EQ(log.TakeFailureMessage(), "");

    // Thirteen whole lines, as the first second's flush wrote them.
    std::istringstream lines(got);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_TRUE(ParseCandumpLine(line).line) << line;
    }
    EXPECT_EQ(count, 13);
    EXPECT_EQ(got.back(), '\n');
}

TEST_F(FailingLogTest, ADeviceThatIsAlwaysFull) {
    const std::string path = "Z:\\dev\\full";
    FrameLogFile log;
    ASSERT_TRUE(log.Open(path.c_str()));
    m_dialog->SetFrameLog(&log);
    GoOnline();
    ModalCatcher catcher(m_dialog->m_hWnd);
    FetchAndTick(13);
    FetchAndTick(13);
    ExpectDialogRunsOn();
    m_dialog->DestroyWindow();
    ExpectSaidOnce(catcher.Caught(), path, "112");
}

} // namespace
