// Whatever the package reader accepts, the package writer writes again and the reader reads
// back as the same package; writing that again gives the same bytes. A difference means that
// the writer and the reader disagree about the format.
#include <cstddef>
#include <cstdint>

#include "formats/error.h"
#include "formats/package.h"
#include "fuzz/fuzz_checks.h"

using namespace vantrim;
using namespace vantrim::fuzz;

namespace {

void requireSame(const Package& a, const Package& b) {
    require(a.head.ship == b.head.ship && a.head.folder == b.head.folder, "the head changed");
    require(a.program == b.program && a.pacing == b.pacing && a.shortcut == b.shortcut, "the cabinet header changed");
    require(a.entries.size() == b.entries.size(), "the entry count changed");
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const PackageEntry& x = a.entries[i];
        const PackageEntry& y = b.entries[i];
        require(x.action == y.action && x.folder == y.folder && x.name == y.name && x.stamp == y.stamp &&
                    x.data == y.data,
                "entry " + std::to_string(i + 1) + " changed");
    }
    require(a.removal == b.removal, "the removal list changed");
}

std::vector<std::uint8_t> written(const Package& package) {
    MemoryStream out;
    writePackage(out, package);
    return out.bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Package first;
    try {
        MemoryStream input(std::span<const std::uint8_t>(data, size));
        first = readPackage(input);
    } catch (const Error&) {
        return 0;
    }
    const std::vector<std::uint8_t> bytes = written(first);
    Package second;
    try {
        MemoryStream again(bytes);
        second = readPackage(again);
    } catch (const Error& e) {
        fail("the reader refused what the writer wrote: " + e.message());
    }
    requireSame(first, second);
    require(written(second) == bytes, "writing the same package twice gave different bytes");
    return 0;
}
