#pragma once
// What a package holds, as a table for people and as JSON for programs. Texts are shown as
// UTF-8, read from the package's Windows-1252 bytes.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/package.h"
#include "formats/stream.h"
#include "signing/package_acceptance.h"

namespace vantrim::vtzpack {

// An entry as a listing shows it: its fields, its size and the SHA-256 of its data, which is
// not kept.
struct ListedEntry {
    std::uint32_t action = 0;
    std::string folder;
    std::string name;
    std::uint32_t stamp = 0;
    std::uint64_t size = 0;
    std::array<char, 64> sha256{};   // lower-case hexadecimal
};

struct PackageListing {
    PackageHead head;
    std::string program;
    std::int32_t pacing = 0;
    std::string shortcut;
    std::vector<ListedEntry> entries;
    std::vector<std::string> removal;
};

// Reads the whole package as a stream, checking it as readPackage does (the same errors), and
// keeps of each entry what the listing shows: a few dozen bytes an entry, none of its data.
PackageListing readPackageListing(Stream& source);
PackageListing listingOf(const Package& package);

// Takes the listing's text piece by piece, so that a long one is never held whole.
using ListingOutput = std::function<void(std::string_view)>;

// The signature as readPackageSignature judged it: its signer, none, or why it does not verify.
void writeListingTable(const PackageListing& listing, const signing::PackageJudgement& signature,
                       const ListingOutput& out);
// {"ship", "folder", "program", "pacing", "shortcut", "signature",
//  "entries": [{"action", "folder", "name", "stamp", "size", "sha256"}], "removal": [...]}
// with "signature": null (unsigned), {"signer": SUBJECT} or {"damaged": WHY}.
void writeListingJson(const PackageListing& listing, const signing::PackageJudgement& signature,
                      const ListingOutput& out);

// The same as whole texts.
std::string listingTable(const Package& package, const signing::PackageJudgement& signature = {});
std::string listingJson(const Package& package, const signing::PackageJudgement& signature = {});

// A JSON string literal of a Windows-1252 text, and of a UTF-8 one.
std::string jsonString(const std::string& text);
std::string jsonUtf8String(const std::string& utf8);

} // namespace vantrim::vtzpack
