// Reads fuzzed bytes as a package (head, cabinet, entries, removal list), and, since most
// inputs fail inside Deflate, also as an inflated cabinet walked the way the install's passes
// walk it: once past every entry's data to the removal list, once reading each entry's data.
// The install's own way, the cabinet decoded while it is walked, runs on the bytes as a
// package; decoded between the sync points found in it, on two threads, any cabinet must give
// the same bytes and the same error as decoded from its start; and a cabinet that decodes whole
// must decode the same between the restart points kept while it was decoded, and end at the
// same compressed byte however it is decoded. The signature trailer at its end is found,
// bounded, taken apart and judged, against where the cabinet ends. Any input must
// end in a result or in the one error type: never a crash or a hang.
// The walks keep no more than one entry's data and the removal list, so they must also hold
// no more memory than the input justifies.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "formats/decode_ahead_stream.h"
#include "formats/discard_stream.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/inflate_stream.h"
#include "formats/package.h"
#include "formats/package_signature.h"
#include "formats/restart_points.h"
#include "signing/package_acceptance.h"
#include "signing/signature_shape.h"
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
                              const RestartPoints& points, std::int64_t compressedSize) {
    const DecodeAheadStream::OpenSource open = cabinetOpener(bytes, cabinetStart);
    const auto source = open();
    InflateStream whole(*source);
    DecodeAheadStream segments(open, points);
    require(all(whole) == all(segments), "the cabinet decoded between its restart points differs from it decoded whole");
    require(segments.compressedSize() == compressedSize,
            "the cabinet decoded between its restart points ends elsewhere than decoded whole");
}

// Segments of a few bytes, so that the small inputs hold many, with markers that are sync
// points and markers that are not.
constexpr std::int64_t kSegmentSpan = 16;

void requireSameBetweenSyncPoints(std::span<const std::uint8_t> bytes, std::int64_t cabinetStart,
                                  std::optional<std::int64_t> compressedSize) {
    const DecodeAheadStream::OpenSource open = cabinetOpener(bytes, cabinetStart);
    const auto source = open();
    InflateStream whole(*source);
    DecodeAheadStream segments(open, nullptr, 2, kSegmentSpan);
    require(all(whole) == all(segments), "the cabinet decoded between its sync points differs from it decoded whole");
    if (compressedSize)
        require(segments.compressedSize() == *compressedSize,
                "the cabinet decoded between its sync points ends elsewhere than decoded whole");
}

// The signature lies wholly inside the input, right before its trailer, and is never longer
// than the limit; a trailer that does not hold is refused as a damaged signature, never read
// past. The signature's form is taken apart within its bytes, and a signature that verifies
// is accepted only while the cabinet ends where its signed bytes end.
void checkTrailer(std::span<const std::uint8_t> bytes, std::optional<std::int64_t> cabinetEnd) {
    MemoryStream package(bytes);
    std::optional<SignaturePlace> place;
    try {
        place = findSignature(package);
    } catch (const SignatureTrailerError&) {
        MemoryStream again(bytes);
        require(signing::readPackageSignature(again).verdict == signing::Verdict::NotVerified,
                "a refused trailer is not judged a damaged signature");
        return;
    }
    if (!place) return;
    require(place->signedSize >= 0 && place->signatureSize > 0 && place->signatureSize <= kSignatureSizeLimit &&
                place->signedSize + place->signatureSize + kSignatureTrailerSize == static_cast<std::int64_t>(bytes.size()),
            "the signature's place is not right before its trailer, or it is longer than the limit");
    const std::vector<std::uint8_t> signature = readSignature(package, *place);
    require(signature.size() == static_cast<std::size_t>(place->signatureSize), "the signature read differs from its place");
    const auto shape = signing::signatureShape(signature);
    if (const auto* parts = std::get_if<signing::SignatureShape>(&shape))
        require(parts->certificate.data() >= signature.data() &&
                    parts->certificate.data() + parts->certificate.size() <= signature.data() + signature.size(),
                "the signature's certificate lies outside it");
    MemoryStream again(bytes);
    signing::PackageJudgement judgement = signing::readPackageSignature(again);
    require(judgement.verdict != signing::Verdict::Accepted || std::holds_alternative<signing::SignatureShape>(shape),
            "a signature of a refused form is accepted");
    if (judgement.verdict != signing::Verdict::Accepted) return;
    require(judgement.signedSize == place->signedSize, "the judgement's signed size is not the trailer's");
    const bool endsThere = cabinetEnd == place->signedSize;
    signing::judgeCabinetEnd(judgement, cabinetEnd.value_or(-2));
    require((judgement.verdict == signing::Verdict::Accepted) == endsThere,
            "a package is accepted though its cabinet does not end where its signed bytes end, or refused though it does");
}

// A signer's name, from any bytes: no control character, and at most 64 characters and "...".
void checkSignerName(std::span<const std::uint8_t> bytes) {
    const std::string shown =
        signing::shownSignerName(std::string_view(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 400)));
    std::size_t characters = 0;
    for (const char c : shown) {
        const auto b = static_cast<std::uint8_t>(c);
        require(b >= 0x20 && b != 0x7F, "a shown signer's name holds a control character");
        if ((b & 0xC0) != 0x80) ++characters;
    }
    require(characters <= 67, "a shown signer's name is longer than 64 characters and \"...\"");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    checkSignerName(bytes);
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
        checkTrailer(bytes, std::nullopt);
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
    // Where the cabinet's compressed stream ends, when it decodes whole.
    const std::optional<std::int64_t> cabinetEnd = whole ? std::optional(package.position()) : std::nullopt;
    checkTrailer(bytes, cabinetEnd);
    const std::optional<std::int64_t> compressedSize =
        cabinetEnd ? std::optional(*cabinetEnd - cabinetStart) : std::nullopt;
    if (whole) requireSameBetweenPoints(bytes, cabinetStart, points, *compressedSize);
    requireSameBetweenSyncPoints(bytes, cabinetStart, compressedSize);
    requireBoundedMemory(PeakMemory::of([&] {
                             walkTwice([&] {
                                 package.seek(cabinetStart);
                                 return std::make_unique<InflateStream>(package);
                             });
                         }),
                         std::max<std::size_t>(size, static_cast<std::size_t>(decoded)), "the decoding cabinet walk");
    return 0;
}
