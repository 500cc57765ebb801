#include "ui/kit/dpi.h"

namespace vantrim::kit {
namespace {

// Looked up at run time: older systems have none of these functions.
template <typename F>
F user32Function(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

} // namespace

void becomeDpiAware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    using SetAware = BOOL(WINAPI*)();
    // The manifest asks for the same; this covers programs that carry no manifest.
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and _PER_MONITOR_AWARE.
    if (auto set = user32Function<SetContext>("SetProcessDpiAwarenessContext")) {
        if (set(reinterpret_cast<HANDLE>(-4)) || set(reinterpret_cast<HANDLE>(-3))) return;
        if (GetLastError() == ERROR_ACCESS_DENIED) return;   // already set, by the manifest
    }
    if (auto set = user32Function<SetAware>("SetProcessDPIAware")) set();
}

int systemDpi() {
    using GetForSystem = UINT(WINAPI*)();
    if (auto get = user32Function<GetForSystem>("GetDpiForSystem")) return static_cast<int>(get());
    WindowDc screen(nullptr);
    return GetDeviceCaps(screen.get(), LOGPIXELSY);
}

int dpiOf(HWND hwnd) {
    using GetForWindow = UINT(WINAPI*)(HWND);
    if (auto get = user32Function<GetForWindow>("GetDpiForWindow")) {
        if (const UINT dpi = get(hwnd)) return static_cast<int>(dpi);
    }
    return systemDpi();
}

UniqueFont createFont(const Font& wanted, int dpi) {
    LOGFONTA font{};
    // A negative height asks for the character height, as the forms give it.
    font.lfHeight = -scale(wanted.height, dpi);
    font.lfWeight = wanted.bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynA(font.lfFaceName, wanted.face.c_str(), LF_FACESIZE);
    return UniqueFont(CreateFontIndirectA(&font));
}

} // namespace vantrim::kit
