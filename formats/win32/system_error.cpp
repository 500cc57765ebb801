/*
 * Turns a Win32 error code into the system's message text, trimmed at its end, or into a fallback
 * that names the code. Also expands a name to an absolute path, or keeps the name when that fails.
 */
#include "formats/win32/system_error.h"

namespace vantrim::win32 {

std::string systemErrorText(DWORD code) {
    char* buffer = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                   nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = n ? std::string(buffer, n) : std::string();
    if (buffer) LocalFree(buffer);
    // Messages end in ".\r\n"; the callers put their own punctuation around them.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty()) text = "System error.  Code: " + std::to_string(code);
    return text;
}

std::string fullPathOf(const std::string& name) {
    char buffer[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, nullptr);
    // A result at least the buffer's size means the buffer was too small.
    if (n == 0 || n >= sizeof buffer) return name;
    return std::string(buffer, n);
}

} // namespace vantrim::win32
