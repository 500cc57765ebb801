/*
 * Saves a window's screen area as a PNG when VANTRIM_E2E_SHOTS names a folder. screenshot()
 * repaints the window, then copies its rectangle from the screen DC into a 32-bit top-down DIB
 * section. It hands the BGRA pixels to encodePng, which drops alpha, adds a zero filter byte to
 * each row, deflates the rows with zlib and wraps the result in IHDR, IDAT and IEND chunks. The
 * GDI handles are held in UniqueResource wrappers, so they are released on every way out, errors
 * included.
 */
#include "e2e/driver/screenshot.h"

#include <windows.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "base/unique_resource.h"
#include "e2e/driver/driver_error.h"

namespace vantrim::e2e {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Big-endian, as PNG requires: 0x01020304 gives the bytes 01 02 03 04.
void putU32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk is its data length, then its four-letter type and its data, then a CRC over the type and
// data only; an empty IEND therefore takes 12 bytes.
void putChunk(Bytes& png, const char* type, const Bytes& data) {
    putU32(png, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    putU32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// An 8-bit RGB PNG of top-down BGRA rows.
Bytes encodePng(int width, int height, const Bytes& bgra) {
    Bytes raw;
    // Each row is one filter byte plus three bytes per pixel: width 2 and height 1 give 7 bytes.
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * width));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);   // no filter
        const std::uint8_t* row = bgra.data() + static_cast<std::size_t>(y) * width * 4;
        // Alpha is dropped and blue and red are swapped, turning BGRA into RGB.
        for (int x = 0; x < width; ++x) raw.insert(raw.end(), {row[4 * x + 2], row[4 * x + 1], row[4 * x]});
    }
    // compressBound is the most that compress2 can need; size comes back as the real length, and
    // packed is cut to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        throw DriverError("A screenshot could not be compressed");
    packed.resize(size);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    putU32(header, static_cast<std::uint32_t>(width));
    putU32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});   // 8 bits, RGB, deflate, no filter, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

void releaseScreenDc(HDC dc) noexcept { ReleaseDC(nullptr, dc); }
void deleteDc(HDC dc) noexcept { DeleteDC(dc); }
void deleteBitmap(HBITMAP bitmap) noexcept { DeleteObject(bitmap); }
using ScreenDc = UniqueResource<HDC, releaseScreenDc>;
using MemoryDc = UniqueResource<HDC, deleteDc>;
using Bitmap = UniqueResource<HBITMAP, deleteBitmap>;

} // namespace

void screenshot(const UiWindow& window, const std::string& name) {
    const char* folder = std::getenv("VANTRIM_E2E_SHOTS");
    if (!folder || !*folder) return;
    // Whatever the window has still to paint is painted before the picture is taken.
    RedrawWindow(window.handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    window.text();   // a round trip: the window has handled what came before
    RECT r{};
    GetWindowRect(window.handle(), &r);
    // GetWindowRect includes the frame, so the picture is the whole window as the screen shows it,
    // including anything that lies on top of it.
    const int width = r.right - r.left, height = r.bottom - r.top;
    const ScreenDc screen(GetDC(nullptr));
    const MemoryDc memory(CreateCompatibleDC(screen.get()));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // At 32 bits a pixel, each row is exactly width*4 bytes with no padding, which is the stride
    // that encodePng reads.
    info.bmiHeader.biHeight = -height;   // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const Bitmap bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) throw DriverError("A screenshot of " + name + " could not be made");
    const HGDIOBJ old = SelectObject(memory.get(), bitmap.get());
    BitBlt(memory.get(), 0, 0, width, height, screen.get(), r.left, r.top, SRCCOPY);
    // The old object goes back into the memory DC, so the bitmap is no longer selected there when
    // its wrapper deletes it.
    SelectObject(memory.get(), old);
    const auto* first = static_cast<const std::uint8_t*>(bits);
    const Bytes png = encodePng(width, height, Bytes(first, first + static_cast<std::size_t>(width) * height * 4));
    const std::string path = std::string(folder) + "\\" + name + ".png";
    // An existing file of the same name is overwritten.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
}

} // namespace vantrim::e2e
