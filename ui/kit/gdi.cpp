#include "ui/kit/gdi.h"

namespace vantrim::kit {

HBITMAP createPixelBitmap(HDC reference, int width, int height, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;   // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* ignored = nullptr;
    return CreateDIBSection(reference, &info, DIB_RGB_COLORS, bits ? bits : &ignored, nullptr, 0);
}

DoubleBuffer::DoubleBuffer(HDC target, const RECT& area) : target_(target), area_(area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return;
    memory_.reset(CreateCompatibleDC(target));
    // A DIB section, not a device bitmap: text drawn into it is laid out by the same font
    // engine that measured it, on every system.
    bitmap_.reset(createPixelBitmap(target, width, height, nullptr));
    if (!memory_ || !bitmap_) {
        // Out of GDI memory: paint straight onto the target rather than not at all.
        memory_.reset();
        return;
    }
    oldBitmap_ = SelectObject(memory_.get(), bitmap_.get());
    SetViewportOrgEx(memory_.get(), -area.left, -area.top, nullptr);
}

DoubleBuffer::~DoubleBuffer() {
    if (!memory_) return;
    SetViewportOrgEx(memory_.get(), 0, 0, nullptr);
    BitBlt(target_, area_.left, area_.top, area_.right - area_.left, area_.bottom - area_.top,
           memory_.get(), 0, 0, SRCCOPY);
    SelectObject(memory_.get(), oldBitmap_);
}

void fillRect(HDC dc, const RECT& rect, COLORREF colour) {
    const COLORREF old = SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void frameRect(HDC dc, const RECT& rect, COLORREF colour, int width) {
    for (int i = 0; i < width; ++i) {
        const RECT r{rect.left + i, rect.top + i, rect.right - i, rect.bottom - i};
        if (r.right <= r.left || r.bottom <= r.top) break;
        fillRect(dc, {r.left, r.top, r.right, r.top + 1}, colour);
        fillRect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
        fillRect(dc, {r.left, r.top, r.left + 1, r.bottom}, colour);
        fillRect(dc, {r.right - 1, r.top, r.right, r.bottom}, colour);
    }
}

} // namespace vantrim::kit
