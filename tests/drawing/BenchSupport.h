// What the drawing benchmarks share: driving a dialog as the message loop
// would, and the largest fetch the library can deliver.
#pragma once

#include <windows.h>

#include <cstdint>

#include "monitor/OnlineBufferBuilder.h"

// BM_CLICK on the dialog's control `id`.
void Click(HWND dialog, int id);

// Lets every pending paint and message run, as the message loop would.
void DrawEverything(HWND dialog);

// A last frame, 17 + 3 observed updates and 13 direct trace frames, with time
// stamps and data that change with `counter`.
OnlineBufferBuilder MaximalFetch(uint16_t counter);
