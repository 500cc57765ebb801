/*
 * Lists a backup archive's folder and, for each record, its name, stamp, compressed size, restored
 * size and SHA-256 digest. The listing comes either from walking an archive stream, where each
 * record's restored bytes are hashed as they arrive and never kept, or from an archive already in
 * memory. Either listing is written as JSON or as a text table, piece by piece, through a caller's
 * output function. The two string forms collect those pieces into one string.
 */
#include "tools/vtzpack/backup_listing.h"

#include <cstdio>
#include <optional>

#include "formats/error.h"
#include "formats/fields.h"
#include "tools/vtzpack/sha256.h"
#include "tools/vtzpack/windows1252.h"

namespace vantrim::vtzpack {
namespace {

// Pads on the left, so columns line up on the right; text already as wide or wider comes back
// whole, never cut.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// Copies at most 64 characters; a shorter text leaves the remaining places as zero characters.
std::array<char, 64> digestOf(std::string_view hex) {
    std::array<char, 64> digest{};
    hex.copy(digest.data(), digest.size());
    return digest;
}

std::string hexText(const std::array<char, 64>& digest) { return std::string(digest.data(), digest.size()); }

// A sink for a record's restored bytes that hashes and counts them and keeps none.
class HashingStream final : public Stream {
public:
    // Write-only: read gives nothing, seek does nothing, and position and size both report the
    // count of bytes written so far.
    std::size_t read(void*, std::size_t) override { return 0; }
    std::size_t write(const void* buffer, std::size_t n) override {
        hash_.update({static_cast<const std::uint8_t*>(buffer), n});
        size_ += static_cast<std::int64_t>(n);
        return n;
    }
    std::int64_t position() const override { return size_; }
    void seek(std::int64_t) override {}
    std::int64_t size() const override { return size_; }
    std::array<char, 64> digest() { return digestOf(hash_.hex()); }

private:
    Sha256 hash_;
    std::int64_t size_ = 0;
};

class ListingSink final : public BackupRecordSink {
public:
    explicit ListingSink(BackupListing& listing) : listing_(listing) {}
    Stream& begin(const BackupRecordHeader&) override {
        // A fresh stream for each record restarts the hash and the count, so end reads the digest
        // of this record's bytes alone; end relies on begin having run first.
        content_.emplace();
        return *content_;
    }
    void end(const BackupRecordHeader& header, std::int64_t restored) override {
        listing_.records.push_back({header.name, header.stamp, header.compressedSize,
                                    static_cast<std::uint64_t>(restored), content_->digest()});
    }

private:
    BackupListing& listing_;
    std::optional<HashingStream> content_;
};

} // namespace

BackupListing readBackupListing(Stream& source) {
    BackupListing listing;
    try {
        // The folder comes before the records; a failure here is prefixed so the message names the
        // field.
        listing.folder = readString(source);
    } catch (const Error& e) {
        throw Error("folder field: " + e.message());
    }
    ListingSink sink(listing);
    walkBackupRecords(source, sink);
    return listing;
}

BackupListing backupListingOf(const BackupArchive& archive) {
    BackupListing listing{archive.folder, {}};
    for (const BackupRecord& r : archive.records)
        listing.records.push_back({r.name, r.stamp, r.compressedSize, r.data.size(), digestOf(sha256Hex(r.data))});
    return listing;
}

void writeBackupListingJson(const BackupListing& a, const ListingOutput& write) {
    write("{\"folder\": " + jsonString(a.folder) + ", \"records\": [");
    for (std::size_t i = 0; i < a.records.size(); ++i) {
        const ListedRecord& r = a.records[i];
        write((i ? ", " : "") + std::string("{\"name\": ") + jsonString(r.name) +
              ", \"stamp\": " + std::to_string(r.stamp) + ", \"compressed\": " + std::to_string(r.compressedSize) +
              ", \"size\": " + std::to_string(r.size) + ", \"sha256\": \"" + hexText(r.sha256) + "\"}");
    }
    write("]}\n");
}

void writeBackupListingTable(const BackupListing& a, const ListingOutput& write) {
    std::string out = "Folder:    " + utf8FromWindows1252(a.folder) + "\n\n" + std::to_string(a.records.size()) +
                      (a.records.size() == 1 ? " record" : " records") + "\n";
    // With no records the column heads are left out, and only the folder and "0 records" are
    // written.
    if (a.records.empty()) {
        write(out);
        return;
    }
    write(out + padded("Stamp", 10) + "  " + padded("Compressed", 10) + "  " + padded("Size", 10) + "  " +
          padded("SHA-256", 64) + "  Name\n");
    for (const ListedRecord& r : a.records) {
        char stamp[16];
        // Eight hex digits after "0x" fill the 10-wide column exactly, as 0x0000ABCD.
        std::snprintf(stamp, sizeof stamp, "0x%08X", static_cast<unsigned>(r.stamp));
        write(padded(stamp, 10) + "  " + padded(std::to_string(r.compressedSize), 10) + "  " +
              padded(std::to_string(r.size), 10) + "  " + hexText(r.sha256) + "  " + utf8FromWindows1252(r.name) + "\n");
    }
}

std::string backupListingJson(const BackupArchive& archive) {
    std::string text;
    writeBackupListingJson(backupListingOf(archive), [&](std::string_view piece) { text += piece; });
    return text;
}

std::string backupListingTable(const BackupArchive& archive) {
    std::string text;
    writeBackupListingTable(backupListingOf(archive), [&](std::string_view piece) { text += piece; });
    return text;
}

} // namespace vantrim::vtzpack
