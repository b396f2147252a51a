// Starts "ZarnAPI Demo.exe" from this program's folder and walks it to a
// typical online view: settings downloaded, online, polling, one frame sent,
// the periodic request switched on. Then it writes the dialog's screen
// rectangle ("x y width height") into the file named by its first argument
// and keeps the demo open until the file named by its second argument
// exists, for scripts/screenshot.sh to take its picture in between.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/support/DemoWalk.h"
#include "ui/resource.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_driver READY-FILE DONE-FILE\n");
        return 2;
    }
    DemoWalk demo;
    if (!demo.Start(ProgramFolder()) || !demo.WalkToPolling() ||
        !demo.Click({IDC_CHECK_PERIODIC, IDC_BTN_SEND})) {
        std::fprintf(stderr, "demo_driver: %s\n", demo.Failure().c_str());
        return 1;
    }
    // Let the poll fill the lists: a periodic request cycle answers within a
    // few seconds of being switched on.
    Sleep(5000);

    RECT rect;
    GetWindowRect(demo.Dialog(), &rect);
    if (FILE* ready = std::fopen(argv[1], "w")) {
        std::fprintf(ready, "%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top);
        std::fclose(ready);
    }
    WaitUntil([&] { return GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES; }, 60000);
    if (!demo.Close()) {
        std::fprintf(stderr, "demo_driver: %s\n", demo.Failure().c_str());
        return 1;
    }
    return 0;
}
