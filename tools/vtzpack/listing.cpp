/*
 * Builds a listing of a package and writes it as a text table or as JSON, piece by piece through a
 * ListingOutput. A listing comes either from streaming the package through walkPackage, hashing
 * each entry's data and keeping only the hash, or from a Package already read whole, whose entry
 * data is hashed with sha256Hex. Both paths give the same PackageListing, which writeListingTable
 * and writeListingJson then render. listingTable and listingJson gather those pieces into one
 * string. Texts stay Windows-1252 in the listing and become UTF-8 only as they are written.
 */
#include "tools/vtzpack/listing.h"

#include <cstdio>

#include "formats/error.h"
#include "formats/stamp.h"
#include "tools/vtzpack/sha256.h"
#include "tools/vtzpack/windows1252.h"

namespace vantrim::vtzpack {
namespace {

// The stamp's fields as they stand, with a mark when they are no valid date and time.
std::string stampText(std::uint32_t stamp) {
    const StampFields f = splitStamp(stamp);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second);
    std::string out = text;
    // checkedStampFields is called only for its check: any exception it throws adds the mark, and
    // the fields are still shown as splitStamp gave them.
    try {
        checkedStampFields(stamp);
    } catch (const std::exception&) {
        out += " (invalid)";
    }
    return out;
}

std::string padded(std::string text, std::size_t width, bool right = false) {
    // With right set the blanks go in front, so padded("42", 10, true) is eight blanks then "42".
    // A text at or over the width is kept whole, and its column runs wider.
    if (text.size() < width) text.insert(right ? 0 : text.size(), width - text.size(), ' ');
    return text;
}

} // namespace

std::string jsonString(const std::string& text) { return jsonUtf8String(utf8FromWindows1252(text)); }

std::string jsonUtf8String(const std::string& utf8) {
    std::string out = "\"";
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

namespace {

std::string hexText(const std::array<char, 64>& digest) { return std::string(digest.data(), digest.size()); }

// Copies at most 64 characters of the hexadecimal digest into the fixed array. A shorter text
// would leave zero bytes after it.
std::array<char, 64> digestOf(std::string_view hex) {
    std::array<char, 64> digest{};
    hex.copy(digest.data(), digest.size());
    return digest;
}

} // namespace

PackageListing readPackageListing(Stream& source) {
    PackageListing listing;
    // One buffer serves every entry. It is sized only when a stream first lends nothing.
    std::vector<std::uint8_t> piece;
    walkPackage(source, {.onHead = [&](const PackageHead& head) { listing.head = head; },
                         .onHeader =
                             [&](const CabinetHeader& header) {
                                 listing.program = header.program;
                                 listing.pacing = header.pacing;
                                 listing.shortcut = header.shortcut;
                             },
                         .onEntry =
                             [&](const EntryHeader& entry, Stream& data) {
                                 Sha256 hash;
                                 // left counts the entry's bytes still to hash. Each pass takes
                                 // whatever the stream lends, or what one read of up to 64 KiB
                                 // gives.
                                 for (std::int64_t left = entry.size; left > 0;) {
                                     std::span<const std::uint8_t> bytes = data.readable();
                                     if (bytes.empty()) {
                                         // A stream that lends no buffer is read into one of ours.
                                         piece.resize(64 * 1024);
                                         bytes = {piece.data(), data.read(piece.data(), piece.size())};
                                         // A read that gives nothing before the entry's size is
                                         // reached stops the listing with an error rather than
                                         // looping forever.
                                         if (bytes.empty()) throw Error(kStreamReadError);
                                     } else {
                                         // A lent buffer is consumed by seeking past it, so that
                                         // the next readable() lends the bytes that follow.
                                         data.seek(data.position() + static_cast<std::int64_t>(bytes.size()));
                                     }
                                     hash.update(bytes);
                                     left -= static_cast<std::int64_t>(bytes.size());
                                 }
                                 // Only the fields and the digest are kept; the data itself was
                                 // hashed and dropped.
                                 listing.entries.push_back(
                                     {entry.action, entry.folder, entry.name, entry.stamp, entry.size, digestOf(hash.hex())});
                             },
                         .onRemoval = [&](std::string&& text) { listing.removal.push_back(std::move(text)); }});
    return listing;
}

PackageListing listingOf(const Package& package) {
    // The order follows PackageListing: head, program, pacing, shortcut, then entries left empty
    // to be filled below, then removal.
    PackageListing listing{package.head, package.program, package.pacing, package.shortcut, {}, package.removal};
    for (const PackageEntry& e : package.entries)
        listing.entries.push_back({e.action, e.folder, e.name, e.stamp, e.data.size(), digestOf(sha256Hex(e.data))});
    return listing;
}

void writeListingJson(const PackageListing& p, const signing::PackageJudgement& signature, const ListingOutput& write) {
    std::string signatureJson = "null";
    // A signer wins. A NotVerified verdict without one gives "damaged". Any other verdict without
    // a signer leaves null.
    if (signature.signer) signatureJson = "{\"signer\": " + jsonUtf8String(signature.signer->subject) + "}";
    else if (signature.verdict == signing::Verdict::NotVerified) signatureJson = "{\"damaged\": " + jsonUtf8String(signature.detail) + "}";
    write("{\"ship\": " + jsonString(p.head.ship) + ", \"folder\": " + jsonString(p.head.folder) +
          ", \"program\": " + jsonString(p.program) + ", \"pacing\": " + std::to_string(p.pacing) +
          ", \"shortcut\": " + jsonString(p.shortcut) + ", \"signature\": " + signatureJson + ", \"entries\": [");
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
        const ListedEntry& e = p.entries[i];
        // Each entry after the first is preceded by a comma, so the array stays valid JSON across
        // separate writes.
        write((i ? ", " : "") + std::string("{\"action\": ") + std::to_string(e.action) +
              ", \"folder\": " + jsonString(e.folder) + ", \"name\": " + jsonString(e.name) +
              ", \"stamp\": " + std::to_string(e.stamp) + ", \"size\": " + std::to_string(e.size) +
              ", \"sha256\": \"" + hexText(e.sha256) + "\"}");
    }
    std::string rest = "], \"removal\": [";
    for (std::size_t i = 0; i < p.removal.size(); ++i) rest += (i ? ", " : "") + jsonString(p.removal[i]);
    write(rest + "]}\n");
}

void writeListingTable(const PackageListing& p, const signing::PackageJudgement& signature, const ListingOutput& write) {
    std::string out;
    out += "Ship:      " + utf8FromWindows1252(p.head.ship) + "\n";
    out += "Folder:    " + utf8FromWindows1252(p.head.folder) + "\n";
    out += "Program:   " + utf8FromWindows1252(p.program) + "\n";
    out += "Shortcut:  " + utf8FromWindows1252(p.shortcut) + " (desktop link " + utf8FromWindows1252(linkFileName(p.shortcut)) + ")\n";
    // A pacing of zero or below is marked "(none)".
    out += "Pacing:    " + std::to_string(p.pacing) + " tenths of a second per file" + (p.pacing <= 0 ? " (none)" : "") + "\n";
    if (signature.signer) out += "Signature: signed by \"" + signature.signer->subject + "\" (SHA-256, verified)\n";
    else if (signature.verdict == signing::Verdict::NotVerified) out += "Signature: DAMAGED: " + signature.detail + "\n";
    else out += "Signature: none (unsigned)\n";
    out += "\n" + std::to_string(p.entries.size()) + (p.entries.size() == 1 ? " entry" : " entries") + "\n";
    // The column heads are written only when there is an entry to stand under them.
    if (!p.entries.empty()) out += padded("Action", 10, true) + "  " + padded("Stamp", 29) + padded("Size", 10, true) + "  Path\n";
    write(out);
    for (const ListedEntry& e : p.entries) {
        // An empty folder means the install folder itself, so the name is shown alone.
        const std::string path = e.folder.empty() ? e.name : e.folder + "\\" + e.name;
        write(padded(std::to_string(e.action), 10, true) + "  " + padded(stampText(e.stamp), 29) +
              padded(std::to_string(e.size), 10, true) + "  " + utf8FromWindows1252(path) + "\n");
    }
    // out is reused for the tail, because the head was already written.
    out = "\n" + std::to_string(p.removal.size()) + (p.removal.size() == 1 ? " removal string" : " removal strings") + "\n";
    for (const std::string& r : p.removal) out += "    \"" + utf8FromWindows1252(r) + "\"\n";
    write(out);
}

std::string listingJson(const Package& package, const signing::PackageJudgement& signature) {
    std::string text;
    // Each piece is appended as it comes, so the whole text is built in order.
    writeListingJson(listingOf(package), signature, [&](std::string_view piece) { text += piece; });
    return text;
}

std::string listingTable(const Package& package, const signing::PackageJudgement& signature) {
    std::string text;
    writeListingTable(listingOf(package), signature, [&](std::string_view piece) { text += piece; });
    return text;
}

} // namespace vantrim::vtzpack
