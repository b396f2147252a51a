#include "simulator/platform/LibraryThread.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <thread>
#endif

namespace zarnsim::net {

#ifdef _WIN32

struct LibraryThread::Handle {
    HANDLE thread;
};

namespace {

struct Body {
    std::function<void()> run;
    HMODULE module;
};

DWORD WINAPI RunBody(void* argument) {
    std::unique_ptr<Body> body(static_cast<Body*>(argument));
    try {
        body->run();
    } catch (...) {
        // Nothing may leave a thread; what the body was doing is over.
    }
    const HMODULE module = body->module;
    body.reset();
    // Lets the module go only once no code of it runs on this thread.
    FreeLibraryAndExitThread(module, 0);
}

} // namespace

bool LibraryThread::Start(std::function<void()> body) {
    Detach();
    HMODULE module = nullptr;
    // A reference of the thread's own to the module its code is in.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(&RunBody), &module)) {
        return false;
    }
    auto* owned = new Body{std::move(body), module};
    const HANDLE thread = CreateThread(nullptr, 0, RunBody, owned, 0, nullptr);
    if (thread == nullptr) {
        delete owned;
        FreeLibrary(module);
        return false;
    }
    m_handle = new Handle{thread};
    return true;
}

void LibraryThread::Join() {
    if (m_handle != nullptr) {
        WaitForSingleObject(m_handle->thread, INFINITE);
        Detach();
    }
}

void LibraryThread::Detach() {
    if (m_handle != nullptr) {
        CloseHandle(m_handle->thread);
        delete m_handle;
        m_handle = nullptr;
    }
}

#else

struct LibraryThread::Handle {
    std::thread thread;
};

bool LibraryThread::Start(std::function<void()> body) {
    Detach();
    m_handle = new Handle{std::thread(std::move(body))};
    return true;
}

void LibraryThread::Join() {
    if (m_handle != nullptr) {
        m_handle->thread.join();
        delete m_handle;
        m_handle = nullptr;
    }
}

void LibraryThread::Detach() {
    if (m_handle != nullptr) {
        m_handle->thread.detach();
        delete m_handle;
        m_handle = nullptr;
    }
}

#endif

LibraryThread::~LibraryThread() {
    Detach();
}

} // namespace zarnsim::net
