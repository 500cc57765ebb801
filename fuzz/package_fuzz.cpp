// Reads fuzzed bytes as a package (head, cabinet, entries, removal list), and, since most
// inputs fail inside Deflate, also as an inflated cabinet walked the way the install run
// walks it. Any input must end in a result or in the one error type: never a crash or a hang.
// The walk of the cabinet keeps no more than one entry's data and the removal list, so it
// must also hold no more memory than the input justifies.
#include <cstddef>
#include <cstdint>

#include "formats/error.h"
#include "formats/fields.h"
#include "formats/package.h"
#include "fuzz/fuzz_checks.h"

using namespace vantrim;
using namespace vantrim::fuzz;

namespace {

void walkCabinet(MemoryStream& cabinet) {
    try {
        readRemovalList(cabinet);
        cabinet.seek(0);
        const CabinetHeader header = readCabinetHeader(cabinet);
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(header.entryCount); ++i) {
            const EntryHeader entry = readEntryHeader(cabinet);
            MemoryStream data;
            if (entry.size > 0) copyRawBytes(data, cabinet, entry.size);
        }
    } catch (const Error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        MemoryStream package(bytes);
        readPackage(package);
    } catch (const Error&) {
    }
    MemoryStream cabinet(bytes);
    requireBoundedMemory(PeakMemory::of([&] { walkCabinet(cabinet); }), size, "the cabinet walk");
    return 0;
}
