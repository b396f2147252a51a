// Checks the route by which the Windows programs run here: that a thread stays
// itself while other threads exist and it handles an exception, reports to the
// debugger or is suspended and read by another thread.
//
// Under an emulator that shares one segment table between threads (qemu-user
// with 32-bit Wine, unmended), a thread that goes through an exception or a
// wine-server signal comes back with the newest thread's TEB: its thread id
// changes, and its stack and wine-server pipes are another thread's. The
// program then often crashes or hangs rather than fails a check, so an
// unhandled exception ends it with a non-zero exit code and CTest gives it a
// time limit.
//
// Each probe runs while two waiting threads exist, so that the thread under
// test is never the newest one.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

constexpr DWORD kProbeException = 0xE0000001; // an application-defined code

// The TEB's pointer to itself, read through the segment register that the
// fault concerns. (GCC 12 wrongly warns of an out-of-bounds read inlining
// NtCurrentTeb.)
void* CurrentTeb() {
    void* teb;
#if defined(__i386__)
    __asm__ volatile("movl %%fs:0x18, %0" : "=r"(teb));
#else
    __asm__ volatile("movq %%gs:0x30, %0" : "=r"(teb));
#endif
    return teb;
}

struct Identity {
    DWORD threadId;
    void* teb;

    static Identity Now() { return {GetCurrentThreadId(), CurrentTeb()}; }
    bool operator==(const Identity& other) const {
        return threadId == other.threadId && teb == other.teb;
    }
};

void PrintTo(const Identity& identity, std::ostream* out) {
    *out << "thread " << identity.threadId << ", TEB " << identity.teb;
}

LONG CALLBACK ResumeProbeException(EXCEPTION_POINTERS* pointers) {
    return pointers->ExceptionRecord->ExceptionCode == kProbeException
               ? EXCEPTION_CONTINUE_EXECUTION
               : EXCEPTION_CONTINUE_SEARCH;
}

// A thread that notes who it is, waits to be told to go on, and then says
// whether it is still the same thread.
struct WaitingThread {
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE goOn = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Identity atStart{};
    Identity atEnd{};
    HANDLE handle = nullptr;

    static DWORD WINAPI Run(void* self) {
        auto* thread = static_cast<WaitingThread*>(self);
        thread->atStart = Identity::Now();
        SetEvent(thread->started);
        WaitForSingleObject(thread->goOn, INFINITE);
        thread->atEnd = Identity::Now();
        return 0;
    }

    void Start() {
        handle = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(WaitForSingleObject(started, 10000), WAIT_OBJECT_0);
    }

    void Finish() {
        SetEvent(goOn);
        WaitForSingleObject(handle, 10000);
    }

    ~WaitingThread() {
        if (handle != nullptr) {
            Finish();
            CloseHandle(handle);
        }
        CloseHandle(started);
        CloseHandle(goOn);
    }
};

class ThreadIdentityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(older.Start());
        ASSERT_NO_FATAL_FAILURE(newest.Start());
    }

    WaitingThread older;
    WaitingThread newest;
};

TEST_F(ThreadIdentityTest, ResumedExceptionKeepsTheThread) {
    void* handler = AddVectoredExceptionHandler(1, ResumeProbeException);
    ASSERT_NE(handler, nullptr);
    const Identity before = Identity::Now();
    RaiseException(kProbeException, 0, 0, nullptr);
    const Identity after = Identity::Now();
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(after, before);
}

TEST_F(ThreadIdentityTest, DebuggerOutputKeepsTheThread) {
    const Identity before = Identity::Now();
    OutputDebugStringA("thread route test: a line for the debugger\n");
    EXPECT_EQ(Identity::Now(), before);
}

TEST_F(ThreadIdentityTest, SuspendedAndReadThreadStaysItself) {
    ASSERT_NE(SuspendThread(older.handle), static_cast<DWORD>(-1));
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
    EXPECT_TRUE(GetThreadContext(older.handle, &context));
    ASSERT_NE(ResumeThread(older.handle), static_cast<DWORD>(-1));
    older.Finish();
    EXPECT_EQ(older.atEnd, older.atStart);
}

LONG WINAPI EndOnUnhandledException(EXCEPTION_POINTERS* pointers) {
    std::fprintf(stderr, "unhandled exception %08lx at %p in thread %lu\n",
                 pointers->ExceptionRecord->ExceptionCode,
                 pointers->ExceptionRecord->ExceptionAddress, GetCurrentThreadId());
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

int main(int argc, char** argv) {
    // A crash must end the run with a failure, not start a debugger that waits.
    SetUnhandledExceptionFilter(EndOnUnhandledException);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
