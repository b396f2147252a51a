/*
 * Helpers shared by the drawing benchmarks. Click and DrawEverything drive the dialog as user
 * input and the message loop would. MaximalFetch builds the largest online buffer.
 * BindRecordingLibrary binds the library and finds the recording stub exports, and must succeed
 * before the controls it fills are used. GoOnlineWithTwentyObserved prepares the dialog so that
 * the rows of every fetch exist.
 */
#include "bench/dialog/BenchSupport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "control/ZarnApiLoader.h"
#include "ui/resource.h"

void Click(HWND dialog, int id) {
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void DrawEverything(HWND dialog) {
    // RDW_UPDATENOW paints every invalid region of the dialog and its children at once. The loop
    // after it then drains whatever messages are still queued.
    RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

OnlineBufferBuilder MaximalFetch(uint16_t counter) {
    using namespace online_data;
    std::vector<ObservedUpdateRecord> kind1, kind2;
    // Rows 0 up to kMaxObservedUpdates go into the first kind and the rest, up to row 19, into the
    // second, giving 20 rows in all. Time stamps counter * 1000 + row differ with each fetch.
    for (uint8_t row = 0; row < kMaxObservedUpdates; ++row)
        kind1.push_back(MakeTestUpdate(row, 0x08, counter * 1000u + row, row));
    for (uint8_t row = kMaxObservedUpdates; row < 20; ++row)
        kind2.push_back(MakeTestUpdate(row, 0x08, counter * 1000u + row, row));
    std::vector<FrameRecord> trace;
    // Trace frames get identifiers from 0x100 upwards, one for each of kMaxTraceFrames.
    for (uint32_t i = 0; i < kMaxTraceFrames; ++i)
        trace.push_back(MakeTestFrame(0x100u + i, 0x08, counter * 1000u));
    return OnlineBufferBuilder()
        .LastFrame(counter, MakeTestFrame(0x7FF, 0x08, counter * 1000u))
        .ObservedUpdates(kObservedKind1, kind1)
        .ObservedUpdates(kObservedKind2, kind2)
        .Trace(kDirectTraceKind, 0, trace);
}

bool BindRecordingLibrary(RecordingControls& controls) {
    std::string problem;
    if (!BindZarnApi(problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return false;
    }
    // GetModuleHandleA finds only a module that is already loaded, and the stub exports are looked
    // up in that module.
    HMODULE library = GetModuleHandleA(kZarnApiFileName);
    // GetProcAddress returns a generic function pointer, which is cast to the stub's type by way
    // of void (*)().
    controls.queue = reinterpret_cast<StubQueueOnlineDataFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "StubQueueOnlineData")));
    controls.takeLog = reinterpret_cast<StubTakeCallLogFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "StubTakeCallLog")));
    // A library that lacks either stub export is refused, with a message.
    if (controls.queue == nullptr || controls.takeLog == nullptr) {
        std::fprintf(stderr, "run beside the recording ZARNAPI.dll of the dialog tests\n");
        return false;
    }
    return true;
}

void GoOnlineWithTwentyObserved(HWND dialog) {
    // Twenty comma-separated identifiers, one for each row that MaximalFetch fills.
    SetWindowTextA(GetDlgItem(dialog, IDC_EDIT_OBSERVED),
                   "1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,10,11,12,13,14");
    // Clicked in this order: init, open, download, then online.
    for (int id : {IDC_BTN_INIT, IDC_BTN_OPEN, IDC_BTN_DOWNLOAD, IDC_BTN_ONLINE})
        Click(dialog, id);
}
