// CString: the framework's text type, 8-bit ANSI, over std::string.
//
//   CString text;
//   text.Format("%03X", 0x10A);      // "10A"
//   text.LoadString(IDS_ABOUTBOX);   // TRUE and the text of string 101
//   SetWindowTextA(hwnd, text);      // converts to const char*
#pragma once

#include <windows.h>

#include <string>

class CString {
  public:
    CString() = default;
    CString(const char* text) : m_text(text != nullptr ? text : "") {}
    CString(const std::string& text) : m_text(text) {}

    // Replaces the text by printf-style formatting.
    void Format(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
    // Loads string resource `id` of the program; FALSE (and empty) when missing.
    BOOL LoadString(UINT id);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }

    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }

  private:
    std::string m_text;
};
