/*
 * Converts names between 8-bit text and wide characters through the ANSI code page (CP_ACP). Each
 * conversion first asks for the length with no buffer, then fills a string of exactly that size.
 */
#include "engine/backup/code_page.h"

#include <windows.h>

namespace vantrim {
namespace {

// A sizing call that gives zero or fails yields an empty string. usedDefault is written only by
// the second call, so when nothing converts the caller's flag keeps its value.
std::string narrowOf(const std::wstring& name, DWORD flags, BOOL* usedDefault) {
    const int size = static_cast<int>(name.size());
    const int n = WideCharToMultiByte(CP_ACP, flags, name.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, flags, name.data(), size, text.data(), n, nullptr, usedDefault);
    return text;
}

} // namespace

std::wstring wideOf(const std::string& text) {
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), n);
    return wide;
}

std::optional<std::string> exactNarrowOf(const std::wstring& name) {
    BOOL usedDefault = FALSE;
    std::string text = narrowOf(name, WC_NO_BEST_FIT_CHARS, &usedDefault);
    // The round trip refuses a name whose 8-bit form reads back as another wide name, even when no
    // default character was used.
    if (usedDefault || wideOf(text) != name) return std::nullopt;
    return text;
}

std::string shownNarrowOf(const std::wstring& name) { return narrowOf(name, WC_NO_BEST_FIT_CHARS, nullptr); }

} // namespace vantrim
