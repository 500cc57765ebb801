#include "ui/header_banner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/kit/gdi.h"

namespace vantrim::ui {
namespace {

// The stripe's upper edge leaves row 99 here and reaches the top of the picture there; from
// that column on the white field fills the picture down to the stripe's lower edge.
constexpr double kSweepEnd = 1520;
constexpr int kSubsamples = 4;   // per pixel and axis, where the curved edge passes

constexpr COLORREF kNavy = RGB(0x1E, 0x33, 0x50);
constexpr COLORREF kDeepBlue = RGB(0x3A, 0x65, 0x99);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The upper edge of the white area at column x (a smooth S-curve across the sweep).
double whiteTop(double x) {
    if (x <= kSweepStart) return kStripeTop;
    if (x >= kSweepEnd) return 0;
    const double t = (x - kSweepStart) / (kSweepEnd - kSweepStart);
    return kStripeTop * (1 - t * t * (3 - 2 * t));
}

// How much of the pixel at (x, y) is white, from 0 to 1.
double whiteCoverage(int x, int y) {
    if (y > kStripeBottom) return 0;
    const double lowest = whiteTop(x + 1.0), highest = whiteTop(x);   // the edge falls to the right
    if (y + 1 <= lowest) return 0;
    if (y >= highest) return 1;
    int inside = 0;
    for (int i = 0; i < kSubsamples; ++i) {
        const double top = whiteTop(x + (i + 0.5) / kSubsamples);
        for (int j = 0; j < kSubsamples; ++j) inside += y + (j + 0.5) / kSubsamples >= top;
    }
    return static_cast<double>(inside) / (kSubsamples * kSubsamples);
}

std::uint8_t mix(int blue, double white) { return static_cast<std::uint8_t>(std::lround(blue + (255 - blue) * white)); }

void fillField(std::uint8_t* bits, int stride) {
    for (int y = 0; y < kBannerHeight; ++y) {
        std::uint8_t* row = bits + y * stride;
        for (int x = 0; x < kBannerWidth; ++x) {
            const double white = whiteCoverage(x, y);
            row[3 * x + 0] = mix(GetBValue(kBannerBlue), white);
            row[3 * x + 1] = mix(GetGValue(kBannerBlue), white);
            row[3 * x + 2] = mix(GetRValue(kBannerBlue), white);
        }
    }
}

void drawText(HDC dc, int x, int y, int height, int weight, int spacing, COLORREF colour, const char* text) {
    kit::UniqueFont font(CreateFontA(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                     DEFAULT_PITCH, "Verdana"));
    kit::SelectScope selected(dc, font.get());
    SetTextColor(dc, colour);
    SetTextCharacterExtra(dc, spacing);
    TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text)));
}

// The product logo in the white field: a round badge with a hull under a sail, the name and
// a line under it. The picture is shown at about 0.4 of its size, which smooths the edges.
void drawLogo(HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    kit::UniquePen noPen(CreatePen(PS_NULL, 0, 0));
    kit::SelectScope pen(dc, noPen.get());
    {
        kit::UniqueBrush badge(CreateSolidBrush(kDeepBlue));
        kit::SelectScope brush(dc, badge.get());
        Ellipse(dc, 1556, 14, 1646, 104);
    }
    kit::UniqueBrush white(CreateSolidBrush(kWhite));
    kit::SelectScope brush(dc, white.get());
    const POINT hull[] = {{1570, 70}, {1632, 70}, {1620, 86}, {1584, 86}};
    Polygon(dc, hull, 4);
    const POINT sail[] = {{1602, 26}, {1602, 64}, {1628, 64}};
    Polygon(dc, sail, 3);
    const POINT jib[] = {{1596, 34}, {1596, 64}, {1578, 64}};
    Polygon(dc, jib, 3);
    drawText(dc, 1664, 18, 60, FW_BOLD, 2, kNavy, "VANTRIM");
    drawText(dc, 1667, 84, 21, FW_NORMAL, 5, kDeepBlue, "SHIP PLANNING");
}

// The share of source cell i that the output cell [from, to) covers, for every i it touches.
struct Tap {
    int index;
    double weight;
};

std::vector<std::vector<Tap>> boxTaps(int sourceSize, int size) {
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(size));
    const double ratio = static_cast<double>(sourceSize) / size;
    for (int out = 0; out < size; ++out) {
        const double from = out * ratio, to = (out + 1) * ratio;
        for (int i = static_cast<int>(from); i < sourceSize && i < to; ++i) {
            const double overlap = std::min<double>(i + 1, to) - std::max<double>(i, from);
            if (overlap > 0) taps[static_cast<size_t>(out)].push_back({i, overlap / ratio});
        }
    }
    return taps;
}

} // namespace

COLORREF Image::at(int x, int y) const {
    const std::uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 3;
    return RGB(p[2], p[1], p[0]);
}

Image drawHeaderBanner() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kBannerWidth;
    info.bmiHeader.biHeight = -kBannerHeight;   // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    kit::UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    kit::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    Image image{kBannerWidth, kBannerHeight, std::vector<std::uint8_t>(size_t{kBannerWidth} * kBannerHeight * 3)};
    if (!bitmap || !dc || !bits) return image;   // out of GDI memory: a blank banner only
    const int stride = (kBannerWidth * 3 + 3) & ~3;
    {
        kit::SelectScope selected(dc.get(), bitmap.get());
        fillField(static_cast<std::uint8_t*>(bits), stride);
        GdiFlush();
        drawLogo(dc.get());
        GdiFlush();
    }
    for (int y = 0; y < kBannerHeight; ++y)
        std::memcpy(image.pixels.data() + size_t{3} * kBannerWidth * y, static_cast<std::uint8_t*>(bits) + stride * y,
                    size_t{3} * kBannerWidth);
    return image;
}

Image scaleDown(const Image& source, int width, int height) {
    Image out{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height * 3)};
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0) return out;
    const auto columns = boxTaps(source.width, width), rows = boxTaps(source.height, height);
    // Columns first, into one row of sums per source row.
    std::vector<double> across(static_cast<size_t>(width) * source.height * 3);
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* in = source.pixels.data() + static_cast<size_t>(y) * source.width * 3;
        double* row = across.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x)
            for (const Tap& tap : columns[static_cast<size_t>(x)])
                for (int c = 0; c < 3; ++c) row[3 * x + c] += in[3 * tap.index + c] * tap.weight;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.pixels.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (const Tap& tap : rows[static_cast<size_t>(y)])
                    sum += across[(static_cast<size_t>(tap.index) * width + x) * 3 + c] * tap.weight;
                row[3 * x + c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
            }
    }
    return out;
}

HeaderBanner::HeaderBanner(kit::Panel& parent, const kit::Placement& place) : Picture(parent, {.place = place}) {}

LRESULT HeaderBanner::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT || message == WM_PRINTCLIENT) prepare();
    return Picture::handleMessage(message, wParam, lParam);
}

void HeaderBanner::prepare() {
    RECT all;
    GetClientRect(handle(), &all);
    if (all.right == shownSize_.cx && all.bottom == shownSize_.cy) return;
    if (picture_.pixels.empty()) picture_ = drawHeaderBanner();
    shownSize_ = {all.right, all.bottom};
    const Image shown = scaleDown(picture_, all.right, all.bottom);
    void* bits = nullptr;
    kit::UniqueBitmap bitmap(kit::createPixelBitmap(nullptr, shown.width, shown.height, &bits));
    if (!bitmap || !bits) return;
    auto* out = static_cast<std::uint32_t*>(bits);
    for (size_t i = 0; i < static_cast<size_t>(shown.width) * shown.height; ++i) {
        const std::uint8_t* p = shown.pixels.data() + 3 * i;
        out[i] = p[0] | p[1] << 8 | p[2] << 16;
    }
    // Made before the paint begins, so this paint shows it already.
    setBitmap(std::move(bitmap));
}

} // namespace vantrim::ui
