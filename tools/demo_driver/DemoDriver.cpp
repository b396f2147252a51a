// Starts "ZarnAPI Demo.exe" from this program's folder and walks it to a
// typical online view: settings downloaded, online, polling, one frame sent,
// the periodic request switched on. Then it writes the dialog's screen
// rectangle ("x y width height") into the file named by its first argument
// and keeps the demo open until the file named by its second argument
// exists, for scripts/screenshot.sh to take its picture in between.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tools/remote/DemoRemote.h"
#include "ui/resource.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_driver READY-FILE DONE-FILE\n");
        return 2;
    }
    DemoProcess demo;
    if (!demo.Start(ProgramFolder() + "ZarnAPI Demo.exe")) {
        std::fprintf(stderr, "demo_driver: cannot start the demo\n");
        return 1;
    }
    HWND dialog = demo.WaitForMainDialog(30000);
    if (dialog == nullptr) {
        std::fprintf(stderr, "demo_driver: the main dialog did not appear\n");
        return 1;
    }
    for (int id : {IDC_BTN_INIT, IDC_BTN_OPEN, IDC_BTN_DOWNLOAD, IDC_BTN_ONLINE, IDC_BTN_TIMER,
                   IDC_CHECK_PERIODIC, IDC_BTN_SEND})
        ClickControl(dialog, id);
    // Let the poll fill the lists: a periodic request cycle answers within a
    // few seconds of being switched on.
    Sleep(5000);

    RECT rect;
    GetWindowRect(dialog, &rect);
    if (FILE* ready = std::fopen(argv[1], "w")) {
        std::fprintf(ready, "%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top);
        std::fclose(ready);
    }
    WaitUntil([&] { return GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES; }, 60000);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    return demo.WaitForExit(10000) == 0 ? 0 : 1;
}
