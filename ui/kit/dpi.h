#pragma once
// Every position, size and font of the layer is given in pixels at 96 dots per inch and
// scaled here to the dots per inch of the monitor that shows the window.
#include <windows.h>

#include <string>

#include "ui/kit/gdi.h"

namespace vantrim::kit {

inline constexpr int kDesignDpi = 96;

inline int scale(int value, int dpi) { return MulDiv(value, dpi, kDesignDpi); }
inline int unscale(int value, int dpi) { return MulDiv(value, kDesignDpi, dpi); }

// The process becomes per-monitor DPI aware (where the system knows the idea).
void becomeDpiAware();
// The dots per inch of the monitor that shows the window.
int dpiOf(HWND hwnd);
// The dots per inch of the primary monitor, for windows not yet made.
int systemDpi();

// A font as the forms name it: a face and a character height in pixels at 96 dpi.
struct Font {
    std::string face = "Tahoma";
    int height = 11;
    bool bold = false;
    bool operator==(const Font&) const = default;
};

UniqueFont createFont(const Font& font, int dpi);

} // namespace vantrim::kit
