#include "formats/stream.h"

#include "formats/error.h"

namespace vantrim {

void Stream::readExact(void* buffer, std::size_t n) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (n > 0) {
        const std::size_t got = read(out, n);
        if (got == 0) throw Error(kStreamReadError);
        out += got;
        n -= got;
    }
}

void Stream::writeExact(const void* buffer, std::size_t n) {
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (n > 0) {
        const std::size_t put = write(in, n);
        if (put == 0) throw Error(kStreamWriteError);
        in += put;
        n -= put;
    }
}

} // namespace vantrim
