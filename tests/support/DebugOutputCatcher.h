// The debugger output of the process while alive: OutputDebugStringA raises
// an exception that a vectored handler sees before the debugger would. The
// log's tests read what the log says there, in their own process and in the
// child that ends with its log (tests/dialog/LogEndChild.cpp).
//   {
//       DebugOutputCatcher debugOutput;
//       OutputDebugStringA("a line\n");
//       DebugOutputCatcher::Text() -> "a line\n"
//   }
#pragma once

#include <windows.h>

#include <string>

class DebugOutputCatcher {
  public:
    DebugOutputCatcher() : m_handler(AddVectoredExceptionHandler(1, Handler)) { s_text.clear(); }
    ~DebugOutputCatcher() { RemoveVectoredExceptionHandler(m_handler); }
    DebugOutputCatcher(const DebugOutputCatcher&) = delete;
    DebugOutputCatcher& operator=(const DebugOutputCatcher&) = delete;
    static std::string Text() { return s_text; }

  private:
    static LONG CALLBACK Handler(EXCEPTION_POINTERS* pointers) {
        const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
        // The parameters: the text's length with its terminator, the text.
        if (record.ExceptionCode == DBG_PRINTEXCEPTION_C && record.NumberParameters >= 2)
            s_text += std::string(reinterpret_cast<const char*>(record.ExceptionInformation[1]),
                                  static_cast<size_t>(record.ExceptionInformation[0]))
                          .c_str();
        return EXCEPTION_CONTINUE_SEARCH;
    }
    inline static std::string s_text;
    void* m_handler;
};
