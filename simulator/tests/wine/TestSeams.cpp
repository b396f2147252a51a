// A test seam built into a second copy of the library only (ZARNAPI.dll in
// the tests' seams/ folder), never into the one that ships: a thread that
// takes the library's one lock and the tools' hand-over's locks and dies
// holding them, as a thread that the process's end stopped inside a call or
// a hand-over would leave them. The library's end must wait for none.
#include <windows.h>

#include "dll/SimulatorInstance.h"

namespace {

DWORD WINAPI DieHoldingTheLocks(void*) {
    TheSimulator().RunLocked([] { ExitThread(0); });
    return 0;
}

} // namespace

extern "C" __declspec(dllexport) void ZarnTestDieHoldingTheLocks() {
    const HANDLE thread = CreateThread(nullptr, 0, DieHoldingTheLocks, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}
