// A process that ends as the demo does with its log open: the log goes out of
// scope (FrameLogFile's end, at most kEndWaitMs) and the program returns 0,
// whatever its writer is doing. LogFileTest's LogEndTest starts it with a
// pipe whose reader does not read, so that the writer is held in a write when
// the process ends.
//
//   log_end_child TARGET LINES BATCH REPORT
//
// appends LINES lines to a log on TARGET, line i at (1765263600 + i * 100 us)
// as "zarn0 101#HHHH" with i in the data, hands them over every BATCH lines
// (the rest at the end), and writes what the debugger output said meanwhile
// to the file REPORT.
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/DebugOutputCatcher.h"
#include "log/FrameLogFile.h"

int main(int argc, char** argv) {
    if (argc != 5)
        return 2;
    const long lines = std::strtol(argv[2], nullptr, 10);
    const long batch = std::strtol(argv[3], nullptr, 10);
    if (lines < 0 || batch <= 0)
        return 2;
    DebugOutputCatcher debugOutput;
    {
        FrameLogFile log;
        if (!log.Open(argv[1]))
            return 3;
        for (long i = 0; i < lines; ++i) {
            LoggedFrame logged;
            logged.timeNs = 1'765'263'600'000'000'000 + static_cast<uint64_t>(i) * 100'000;
            logged.frame.id = 0x101;
            logged.frame.length = 2;
            logged.frame.data[0] = static_cast<uint8_t>(i >> 8);
            logged.frame.data[1] = static_cast<uint8_t>(i);
            log.Append(logged);
            if ((i + 1) % batch == 0)
                log.Flush();
        }
    }
    std::ofstream(argv[4], std::ios::binary) << DebugOutputCatcher::Text();
    return 0;
}
