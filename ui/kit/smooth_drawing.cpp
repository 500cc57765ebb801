/*
 * Draws anti-aliased shapes by rendering them at kSmoothFactor times the size into a plain 32-bit
 * bitmap, averaging each block of pixels into a coverage value and alpha-blending one colour onto
 * the target with that coverage. Only drawSmooth does the supersampling. fillRoundRect,
 * fillEllipse and drawImage supply the white-on-black drawing for it. Each call makes two fresh
 * PixelBuffers, a large one that holds the drawing and a small one that holds the premultiplied
 * result, and frees both on return.
 */
#include "ui/kit/smooth_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/kit/gdi.h"

namespace vantrim::kit {
namespace {

// A top-down 32-bit bitmap whose pixels the program reads and writes directly.
struct PixelBuffer {
    // The memory DC is only made here, and the bitmap is selected into it later, in a scope that
    // lasts only while it is drawn or blended.
    PixelBuffer(HDC reference, int width, int height) : width(width), height(height) {
        void* bits = nullptr;
        bitmap.reset(createPixelBitmap(reference, width, height, &bits));
        pixels = static_cast<uint32_t*>(bits);
        dc.reset(CreateCompatibleDC(reference));
    }
    // Creating either GDI object can fail, and so can the direct pixel pointer, so callers must
    // check this before touching pixels.
    bool valid() const { return bitmap && dc && pixels; }

    int width, height;
    UniqueBitmap bitmap;
    UniqueMemoryDc dc;
    uint32_t* pixels = nullptr;
};

} // namespace

// Does nothing for an empty or inverted box, so callers need no size check of their own.
void drawSmooth(HDC target, const RECT& box, COLORREF colour, const std::function<void(HDC)>& draw) {
    const int width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0) return;
    constexpr int f = kSmoothFactor;
    // Each side is f times larger: a 13 by 13 box becomes a 52 by 52 drawing when f is 4.
    PixelBuffer large(target, width * f, height * f);
    PixelBuffer small(target, width, height);
    if (!large.valid() || !small.valid()) return;   // out of GDI memory: a cosmetic loss only
    {
        SelectScope bitmap(large.dc.get(), large.bitmap.get());
        // Flushes pending GDI work before the pixels are written through the raw pointer, and
        // flushes again after draw so the loop below reads what draw painted.
        GdiFlush();
        // Zero is black, meaning no coverage, so only the pixels that draw paints white will show.
        std::fill(large.pixels, large.pixels + width * f * height * f, 0u);
        draw(large.dc.get());
        GdiFlush();
    }
    const uint32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t coverage = 0;
            for (int dy = 0; dy < f; ++dy) {
                const uint32_t* row = large.pixels + (y * f + dy) * width * f + x * f;
                // Draw paints in white, so any one channel measures coverage; this uses green.
                for (int dx = 0; dx < f; ++dx) coverage += (row[dx] >> 8) & 0xFF;   // green
            }
            // This is the mean over the f*f block. For example, 8 white pixels out of 16 give
            // 8*255/16 = 127.
            const uint32_t alpha = coverage / (f * f);
            // Premultiplied, as AlphaBlend wants it.
            small.pixels[y * width + x] =
                (alpha << 24) | ((r * alpha / 255) << 16) | ((g * alpha / 255) << 8) | (b * alpha / 255);
        }
    }
    SelectScope bitmap(small.dc.get(), small.bitmap.get());
    // A constant alpha of 255 together with AC_SRC_ALPHA lets each pixel's own alpha alone decide
    // the blend.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(target, box.left, box.top, width, height, small.dc.get(), 0, 0, width, height, blend);
}

void fillRoundRect(HDC target, const RECT& rect, int radius, COLORREF colour) {
    // A square corner needs no smoothing, so a plain fill is used.
    if (radius <= 0) return fillRect(target, rect, colour);
    const int w = (rect.right - rect.left) * kSmoothFactor, h = (rect.bottom - rect.top) * kSmoothFactor;
    // RoundRect takes the corner ellipse's diameter, in the large drawing's pixels.
    const int d = 2 * radius * kSmoothFactor;
    drawSmooth(target, rect, colour, [&](HDC dc) {
        SelectScope brush(dc, GetStockObject(WHITE_BRUSH));
        SelectScope pen(dc, GetStockObject(NULL_PEN));
        // With no pen, RoundRect leaves out the right and bottom edge: one pixel more.
        RoundRect(dc, 0, 0, w + 1, h + 1, d, d);
    });
}

void fillEllipse(HDC target, const RECT& rect, COLORREF colour) {
    const int w = (rect.right - rect.left) * kSmoothFactor, h = (rect.bottom - rect.top) * kSmoothFactor;
    drawSmooth(target, rect, colour, [&](HDC dc) {
        SelectScope brush(dc, GetStockObject(WHITE_BRUSH));
        SelectScope pen(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, 0, 0, w + 1, h + 1);
    });
}

void drawImage(HDC target, const RECT& box, const SkinImage& image, COLORREF colour) {
    // This is large-bitmap pixels per image unit. A 13-pixel box with image size 13 gives 4, so
    // the check mark's stroke of 1.6 becomes a 6-pixel pen.
    const double unit = (box.right - box.left) * kSmoothFactor / image.size;
    const auto at = [&](double v) { return static_cast<int>(std::lround(v * unit)); };
    drawSmooth(target, box, colour, [&](HDC dc) {
        const LOGBRUSH white{BS_SOLID, RGB(255, 255, 255), 0};
        // Never thinner than one pixel of the large drawing.
        const DWORD width = static_cast<DWORD>(std::max<long>(1, std::lround(image.stroke * unit)));
        UniquePen pen(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, width, &white, 0,
                                   nullptr));
        SelectScope selected(dc, pen.get());
        SelectScope brush(dc, GetStockObject(WHITE_BRUSH));
        for (const auto& stroke : image.strokes) {
            // A stroke of one point has no line to draw, so it becomes a round dot as wide as the
            // pen.
            if (stroke.size() == 1) {
                const int x = at(stroke[0].x), y = at(stroke[0].y), r = static_cast<int>(width / 2);
                Ellipse(dc, x - r, y - r, x + r, y + r);
                continue;
            }
            std::vector<POINT> points;
            for (const auto& p : stroke) points.push_back({at(p.x), at(p.y)});
            // The pen's round caps and joins keep the ends and corners of the stroke round.
            Polyline(dc, points.data(), static_cast<int>(points.size()));
        }
    });
}

} // namespace vantrim::kit
