// The demo's command line. One option: "/log FILE" names the log file of the
// frames shown; a file name with spaces is written in double quotes.
//
//   /log trace.log            -> present, "trace.log"
//   /LOG "C:\My Logs\a.log"   -> present, "C:\My Logs\a.log" (the option in any case)
//   (empty) or other words    -> not present
//   /log                      -> present, "" (no file named)
#pragma once

#include <string>
#include <string_view>

struct LogOption {
    bool present = false;
    std::string file;
};

LogOption ParseLogOption(std::string_view commandLine);
