#pragma once
// Owners for the GDI and window objects the layer uses, and a double buffer for painting.
#include <windows.h>

#include <optional>

#include "base/unique_resource.h"

namespace vantrim::kit {

inline void deleteGdiObject(HGDIOBJ object) noexcept { DeleteObject(object); }
inline void deleteMemoryDc(HDC dc) noexcept { DeleteDC(dc); }
inline void destroyWindowHandle(HWND hwnd) noexcept { DestroyWindow(hwnd); }
inline void destroyIconHandle(HICON icon) noexcept { DestroyIcon(icon); }

using UniqueFont = UniqueResource<HFONT, deleteGdiObject>;
using UniqueBrush = UniqueResource<HBRUSH, deleteGdiObject>;
using UniquePen = UniqueResource<HPEN, deleteGdiObject>;
using UniqueBitmap = UniqueResource<HBITMAP, deleteGdiObject>;
using UniqueRegion = UniqueResource<HRGN, deleteGdiObject>;
using UniqueMemoryDc = UniqueResource<HDC, deleteMemoryDc>;
using UniqueWindow = UniqueResource<HWND, destroyWindowHandle>;
using UniqueIcon = UniqueResource<HICON, destroyIconHandle>;

// A top-down 32-bit DIB section (its pixels in *bits when asked for), or nullptr.
HBITMAP createPixelBitmap(HDC reference, int width, int height, void** bits);

// A DC from GetDC (or GetWindowDC: frame included), given back to its window on every path.
class WindowDc {
public:
    explicit WindowDc(HWND hwnd, bool wholeWindow = false)
        : hwnd_(hwnd), dc_(wholeWindow ? GetWindowDC(hwnd) : GetDC(hwnd)) {}
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() { if (dc_) ReleaseDC(hwnd_, dc_); }
    HDC get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// BeginPaint and EndPaint as one scope.
class PaintScope {
public:
    explicit PaintScope(HWND hwnd) : hwnd_(hwnd) { BeginPaint(hwnd, &ps_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() { EndPaint(hwnd_, &ps_); }
    HDC dc() const { return ps_.hdc; }
    const RECT& area() const { return ps_.rcPaint; }

private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
};

// Selects an object into a DC and puts the old one back.
class SelectScope {
public:
    SelectScope(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    SelectScope(const SelectScope&) = delete;
    SelectScope& operator=(const SelectScope&) = delete;
    ~SelectScope() { SelectObject(dc_, old_); }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// An off-screen bitmap the size of a rectangle of the target DC; what is drawn into dc()
// (in the target's coordinates) reaches the target in one copy when the buffer goes, so a
// window that moves or changes colour every few milliseconds never flickers.
class DoubleBuffer {
public:
    DoubleBuffer(HDC target, const RECT& area);
    DoubleBuffer(const DoubleBuffer&) = delete;
    DoubleBuffer& operator=(const DoubleBuffer&) = delete;
    ~DoubleBuffer();
    HDC dc() const { return memory_ ? memory_.get() : target_; }

private:
    HDC target_;
    RECT area_;
    UniqueMemoryDc memory_;
    UniqueBitmap bitmap_;
    HGDIOBJ oldBitmap_ = nullptr;
};

void fillRect(HDC dc, const RECT& rect, COLORREF colour);
// A one-pixel-wide outline (scaled lines are drawn as several outlines).
void frameRect(HDC dc, const RECT& rect, COLORREF colour, int width = 1);

// The painting of a control that draws itself: WM_PAINT double buffered over the whole client
// area, WM_PRINTCLIENT straight into the given DC, and no background erase. Nothing for any
// other message.
template <typename Paint>
std::optional<LRESULT> paintMessage(HWND hwnd, UINT message, WPARAM wParam, Paint paint) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PaintScope scope(hwnd);
        RECT all;
        GetClientRect(hwnd, &all);
        DoubleBuffer buffer(scope.dc(), all);
        paint(buffer.dc());
        return 0;
    }
    case WM_PRINTCLIENT:
        paint(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return std::nullopt;
}

} // namespace vantrim::kit
