// What the drawing benchmarks share: driving a dialog as the message loop
// would, and the largest fetch the library can deliver.
#pragma once

#include <windows.h>

#include <cstdint>

#include "monitor/OnlineBufferBuilder.h"
#include "tests/dialog/RecordingLibrary.h"

// BM_CLICK on the dialog's control `id`.
void Click(HWND dialog, int id);

// Lets every pending paint and message run, as the message loop would.
void DrawEverything(HWND dialog);

// A last frame, 17 + 3 observed updates and 13 direct trace frames, with time
// stamps and data that change with `counter`.
OnlineBufferBuilder MaximalFetch(uint16_t counter);

// The controls of the recording ZARNAPI.dll that the benchmarks use.
struct RecordingControls {
    StubQueueOnlineDataFn queue;
    StubTakeCallLogFn takeLog;
};

// Binds the recording ZARNAPI.dll beside the program as the demo binds its
// library; false, after saying why on standard error, when it is not there.
bool BindRecordingLibrary(RecordingControls& controls);

// Walks the dialog online with twenty observed identifiers, so that a maximal
// fetch's updates all find their rows.
void GoOnlineWithTwentyObserved(HWND dialog);
