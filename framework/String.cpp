/*
 * Fills the text either by printf-style formatting or from a program string resource.
 */
#include "framework/String.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "framework/App.h"

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    // vsnprintf uses up a va_list, so the length pass reads a copy and leaves args for the write.
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        m_text.clear();
    } else {
        // One byte more for the terminating NUL: "%03X" of 0x10A gives length 3, so the buffer
        // holds 4.
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        m_text.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(args);
}

BOOL CString::LoadString(UINT id) {
    // String resources hold at most 65535 characters; most are short.
    char buffer[1024];
    int length = ::LoadStringA(AfxGetResourceHandle(), id, buffer, sizeof buffer);
    // A missing string gives 0 and empty text; longer strings stop at 1023 characters.
    m_text.assign(buffer, length > 0 ? static_cast<size_t>(length) : 0);
    return length > 0;
}
