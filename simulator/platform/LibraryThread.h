// A thread of the library's own. In a DLL it holds a reference to the
// library's module for as long as it runs and leaves through
// FreeLibraryAndExitThread: a FreeLibrary while it runs leaves the library
// loaded rather than unmapping code the thread still runs, and the last of
// its threads to end lets the module go. Natively a plain std::thread.
//
//   LibraryThread thread;
//   thread.Start([this] { Serve(); }) -> false when no thread could be made
//   thread.Join()                     -> it has ended
//   thread.Detach()                   -> it runs on alone (the module stays loaded meanwhile)
// Nothing here waits in the destructor: a thread neither joined nor detached
// is detached, as the owner's destructor may run where waiting is forbidden.
#pragma once

#include <functional>
#include <memory>

namespace zarnsim::net {

class LibraryThread {
  public:
    LibraryThread() = default;
    ~LibraryThread();
    LibraryThread(const LibraryThread&) = delete;
    LibraryThread& operator=(const LibraryThread&) = delete;

    bool Start(std::function<void()> body);
    void Join();
    void Detach();
    bool Joinable() const { return m_handle != nullptr; }

  private:
    struct Handle;
    Handle* m_handle = nullptr;
};

} // namespace zarnsim::net
