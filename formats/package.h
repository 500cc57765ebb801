#pragma once
// The package file "SetupData.vtz": an uncompressed head (ship name, default install folder)
// and behind it one raw Deflate stream to the end of the file, the cabinet. Inflated, the
// cabinet holds the main program path, the pacing value, the shortcut name, the file entries
// and, up to its end, the removal list.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/deflate.h"
#include "formats/memory_stream.h"
#include "formats/stream.h"

namespace vantrim {

inline constexpr const char* kPackageFileName = "SetupData.vtz";

struct PackageHead {
    std::string ship;
    std::string folder;   // may begin with a folder macro
};

struct CabinetHeader {
    std::string program;    // relative to the install folder
    std::int32_t pacing = 0;   // tenths of a second per entry; 0 or less: none
    std::string shortcut;
    std::uint32_t entryCount = 0;
};

struct EntryHeader {
    std::uint32_t action = 0;   // only the low 8 bits count
    std::string folder;
    std::string name;
    std::uint32_t stamp = 0;
    std::uint32_t size = 0;     // data bytes that follow
};

// The head, as the main window reads it.
PackageHead readPackageHead(Stream& package);
// Moves past the head without reading its texts.
void skipPackageHead(Stream& package);
// Skips the head and inflates the cabinet from there into the memory stream.
void inflateCabinet(Stream& package, MemoryStream& cabinet);

CabinetHeader readCabinetHeader(Stream& cabinet);
// The fields of an entry up to its data, which follows at the stream's position.
EntryHeader readEntryHeader(Stream& cabinet);
// Where a walk of the cabinet stands, for messages that name the place where it broke.
struct CabinetPlace {
    enum class Part { Header, Entry, Removal } part = Part::Header;
    std::uint32_t index = 0;   // the entry or removal string being read, from 1
    std::uint32_t entryCount = 0;
};

// What a walk shows its caller on the way.
struct CabinetVisitor {
    std::function<void(const CabinetHeader&)> onHeader = {};
    // Sees each entry with the stream's position at the entry's data. It may read the data or
    // leave it; the walk then moves past what is left without reading it.
    std::function<void(const EntryHeader&, Stream& cabinet)> onEntry = {};
    // Sees each removal string. Without it the walk ends after the last entry and never reads
    // the removal list.
    std::function<void(std::string&&)> onRemoval = {};
    // When set, kept up to date with the part being read.
    CabinetPlace* place = nullptr;
};

// The one walk of the cabinet's layout, from the stream's position at the cabinet's start:
// the header, then the entries (the entry count taken as signed: none from 2^31 on), then the
// string fields of the removal list up to the end of the cabinet. An entry whose data runs
// past the end leaves the walk past it, so that no removal list follows.
void walkCabinet(Stream& cabinet, const CabinetVisitor& visitor);

// The first walk of the install: from the cabinet's start, past the header and every entry's
// data without reading it, then the string fields up to the end. Nothing is returned before
// all are read.
std::vector<std::string> readRemovalList(Stream& cabinet, const CabinetVisitor& visitor = {});

// An entry folder that is empty, or the word "basefolder" or "basepath" in any mix of letter
// case, means the install folder itself.
bool meansInstallFolder(std::string_view entryFolder);

// The desktop link's file name: the shortcut name's extension (from its last dot on) replaced
// by ".lnk", or ".lnk" appended when it has none.
std::string linkFileName(const std::string& shortcut);

// A whole package in memory: what the package tool builds and lists.
struct PackageEntry {
    std::uint32_t action = 0;
    std::string folder;
    std::string name;
    std::uint32_t stamp = 0;
    std::vector<std::uint8_t> data;
};

struct Package {
    PackageHead head;
    std::string program;
    std::int32_t pacing = 0;
    std::string shortcut;
    std::vector<PackageEntry> entries;
    std::vector<std::string> removal;
};

// Packages are made once and downloaded many times, over links paid by the byte. Level 7 (up to
// 256 earlier positions searched, lazy matches up to 32 bytes) is within 0.6 % of level 9 on a
// program's folder at a third of its time; memory level 7 sends a block every 8,192 codes, whose
// own codes fit a mix of text and binaries better than the 16,384 of zlib's default.
inline constexpr DeflateSettings kPackageDeflate{.level = 7, .memLevel = 7};
// Sync points every MiB of the cabinet let the installer decode it on several threads.
inline constexpr std::int64_t kCabinetSyncSpacing = 1 << 20;

// The parts of the layout one by one, for a writer that makes a package without holding it.
void writePackageHead(Stream& destination, const PackageHead& head);
void writeCabinetHeader(Stream& cabinet, const CabinetHeader& header);
void writeEntryHeader(Stream& cabinet, const EntryHeader& entry);

// What a reading of the whole package shows its caller on the way.
struct PackageVisitor {
    std::function<void(const PackageHead&)> onHead = {};
    std::function<void(const CabinetHeader&)> onHeader = {};
    // Sees each entry with a stream of exactly its data bytes; what it leaves unread is skipped.
    std::function<void(const EntryHeader&, Stream& data)> onEntry = {};
    std::function<void(std::string&&)> onRemoval = {};
};

// Reads the package from the source's position as a stream: the head, then the cabinet decoded
// as it is walked, each part checked as it comes, to the removal list's end. Only the decoder's
// buffers are held, however large the package. The errors are readPackage's, and name the same
// place: one in the compressed data or an empty cabinet is reported as such even when the walk
// found a fault earlier in the cabinet.
void walkPackage(Stream& source, const PackageVisitor& visitor);

// Writes the inflated cabinet layout.
void writeCabinet(Stream& destination, const Package& package);
// Writes the head and the deflated cabinet: the exact inverse of readPackage.
void writePackage(Stream& destination, const Package& package, DeflateSettings settings = kPackageDeflate);
// Reads everything, checking that each part is whole. Errors name where the package broke.
Package readPackage(Stream& source);

} // namespace vantrim
