// Reads fuzzed bytes as a package (head, cabinet, entries, removal list), and, since most
// inputs fail inside Deflate, also as an inflated cabinet walked the way the install's passes
// walk it: once past every entry's data to the removal list, once reading each entry's data.
// The install's own way, the cabinet decoded while it is walked, runs on the bytes as a
// package; decoded between the sync points found in it, on two threads, any cabinet must give
// the same bytes and the same error as decoded from its start; and a cabinet that decodes whole
// must decode the same between the restart points kept while it was decoded. Any input must
// end in a result or in the one error type: never a crash or a hang.
// The walks keep no more than one entry's data and the removal list, so they must also hold
// no more memory than the input justifies.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/decode_ahead_stream.h"
#include "formats/discard_stream.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/inflate_stream.h"
#include "formats/package.h"
#include "formats/package_signature.h"
#include "formats/restart_points.h"
#include "signing/package_acceptance.h"
#include "fuzz/fuzz_checks.h"

using namespace vantrim;
using namespace vantrim::fuzz;

namespace {

// The two walks of the install over one cabinet stream; the second gets a fresh stream.
template <typename MakeCabinet>
void walkTwice(MakeCabinet makeCabinet) {
    try {
        auto first = makeCabinet();
        readRemovalList(*first);
    } catch (const Error&) {
    }
    try {
        auto second = makeCabinet();
        walkCabinet(*second, {.onEntry = [](const EntryHeader& entry, Stream& cabinet) {
                                  DiscardStream data;
                                  if (entry.size > 0) copyRawBytes(data, cabinet, entry.size);
                              }});
    } catch (const Error&) {
    }
}

// Opens the input again at the cabinet's start, for each decoding thread.
DecodeAheadStream::OpenSource cabinetOpener(std::span<const std::uint8_t> bytes, std::int64_t cabinetStart) {
    return [bytes, cabinetStart]() -> std::unique_ptr<Stream> {
        auto source = std::make_unique<MemoryStream>(bytes);
        source->seek(cabinetStart);
        return source;
    };
}

// The bytes read to the stream's end, and the error that ended them, if any.
std::string all(Stream& in) {
    std::string out, chunk(4096, '\0');
    try {
        for (std::size_t n; (n = in.read(chunk.data(), chunk.size())) > 0;) out.append(chunk, 0, n);
    } catch (const Error& e) {
        out += "\nERROR " + e.message();
    }
    return out;
}

constexpr std::int64_t kPointSpacing = 1024;
constexpr std::size_t kPointLimit = 8;

// A cabinet that decodes whole decodes to the same bytes in segments between the restart points
// kept meanwhile, as the install's second pass decodes it.
void requireSameBetweenPoints(std::span<const std::uint8_t> bytes, std::int64_t cabinetStart,
                              const RestartPoints& points) {
    const DecodeAheadStream::OpenSource open = cabinetOpener(bytes, cabinetStart);
    const auto source = open();
    InflateStream whole(*source);
    DecodeAheadStream segments(open, points);
    require(all(whole) == all(segments), "the cabinet decoded between its restart points differs from it decoded whole");
}

// Segments of a few bytes, so that the small inputs hold many, with markers that are sync
// points and markers that are not.
constexpr std::int64_t kSegmentSpan = 16;

void requireSameBetweenSyncPoints(std::span<const std::uint8_t> bytes, std::int64_t cabinetStart) {
    const DecodeAheadStream::OpenSource open = cabinetOpener(bytes, cabinetStart);
    const auto source = open();
    InflateStream whole(*source);
    DecodeAheadStream segments(open, nullptr, 2, kSegmentSpan);
    require(all(whole) == all(segments), "the cabinet decoded between its sync points differs from it decoded whole");
}

// The signature lies wholly inside the input, right before its trailer, and a trailer that does
// not hold is refused as a damaged signature, never read past.
void checkTrailer(std::span<const std::uint8_t> bytes) {
    MemoryStream package(bytes);
    std::optional<SignaturePlace> place;
    try {
        place = findSignature(package);
    } catch (const Error&) {
        MemoryStream again(bytes);
        require(signing::readPackageSignature(again).verdict == signing::Verdict::NotVerified,
                "a refused trailer is not judged a damaged signature");
        return;
    }
    if (!place) return;
    require(place->signedSize >= 0 && place->signatureSize > 0 &&
                place->signedSize + place->signatureSize + kSignatureTrailerSize == static_cast<std::int64_t>(bytes.size()),
            "the signature's place is not right before its trailer");
    require(readSignature(package, *place).size() == static_cast<std::size_t>(place->signatureSize),
            "the signature read differs from its place");
    MemoryStream again(bytes);
    signing::readPackageSignature(again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    checkTrailer(bytes);
    try {
        MemoryStream package(bytes);
        readPackage(package);
    } catch (const Error&) {
    }
    requireBoundedMemory(PeakMemory::of([&] {
                             walkTwice([&] { return std::make_unique<MemoryStream>(bytes); });
                         }),
                         size, "the cabinet walk");

    MemoryStream package(bytes);
    std::int64_t cabinetStart = 0;
    try {
        skipPackageHead(package);
        cabinetStart = package.position();
    } catch (const Error&) {
        return 0;
    }
    // The texts of a cabinet may be far larger than the compressed input: the bound counts
    // what the cabinet decodes to.
    std::int64_t decoded = 0;
    RestartPoints points(kPointSpacing, kPointLimit);
    bool whole = false;
    try {
        InflateStream cabinet(package, &points);
        cabinet.finish();
        decoded = cabinet.size();
        whole = true;
    } catch (const Error&) {
    }
    if (whole) requireSameBetweenPoints(bytes, cabinetStart, points);
    requireSameBetweenSyncPoints(bytes, cabinetStart);
    requireBoundedMemory(PeakMemory::of([&] {
                             walkTwice([&] {
                                 package.seek(cabinetStart);
                                 return std::make_unique<InflateStream>(package);
                             });
                         }),
                         std::max<std::size_t>(size, static_cast<std::size_t>(decoded)), "the decoding cabinet walk");
    return 0;
}
