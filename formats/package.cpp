/*
 * Reads and writes a package: a head of two strings kept as they are, then a Deflate-compressed
 * cabinet holding a header, the entries each as a header and its data, and removal strings up to
 * the cabinet's end. walkCabinet reads a cabinet in that order, hands each part to the visitor's
 * callbacks and keeps a CabinetPlace up to date. walkPackage runs it over an InflateStream,
 * decoding as it walks, and rewords its errors so that a decoding failure or a cut-off cabinet
 * comes before whatever the walk met, with the place named. The writers emit the same fields in
 * the same order as the readers.
 */
#include "formats/package.h"

#include <algorithm>

#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/inflate_stream.h"
#include "formats/stretch_stream.h"

namespace vantrim {

PackageHead readPackageHead(Stream& package) {
    PackageHead head;
    head.ship = readString(package);
    head.folder = readString(package);
    return head;
}

void skipPackageHead(Stream& package) {
    // Skips the head's two strings without building them, each read as a u32 length followed by
    // that many bytes.
    skipBytes(package, readU32(package));
    skipBytes(package, readU32(package));
}

void inflateCabinet(Stream& package, MemoryStream& cabinet) {
    skipPackageHead(package);
    inflateWholeStream(package, cabinet);
}

CabinetHeader readCabinetHeader(Stream& cabinet) {
    CabinetHeader header;
    header.program = readString(cabinet);
    header.pacing = static_cast<std::int32_t>(readU32(cabinet));
    header.shortcut = readString(cabinet);
    header.entryCount = readU32(cabinet);
    return header;
}

EntryHeader readEntryHeader(Stream& cabinet) {
    EntryHeader entry;
    entry.action = readU32(cabinet);
    entry.folder = readString(cabinet);
    entry.name = readString(cabinet);
    entry.stamp = readU32(cabinet);
    entry.size = readU32(cabinet);
    return entry;
}

void walkCabinet(Stream& cabinet, const CabinetVisitor& visitor) {
    CabinetPlace unused;
    // Reset here, so a caller's CabinetPlace describes this walk only.
    CabinetPlace& place = visitor.place ? *visitor.place : unused;
    place = {};
    const CabinetHeader header = readCabinetHeader(cabinet);
    if (visitor.onHeader) visitor.onHeader(header);
    place.entryCount = header.entryCount;
    place.part = CabinetPlace::Part::Entry;
    const auto count = static_cast<std::int32_t>(header.entryCount);
    for (std::int32_t i = 0; i < count; ++i) {
        place.index = static_cast<std::uint32_t>(i) + 1;
        const EntryHeader entry = readEntryHeader(cabinet);
        // The data's end is taken before the callback, so a callback that reads part of the data,
        // or none, still leaves the walk at the next header; one that reads past it is not moved
        // back.
        const std::int64_t dataEnd = cabinet.position() + entry.size;
        if (visitor.onEntry) visitor.onEntry(entry, cabinet);
        if (cabinet.position() < dataEnd) cabinet.seek(dataEnd);
    }
    // Without a removal callback the walk stops after the last entry, leaving the strings unread.
    if (!visitor.onRemoval) return;
    place.part = CabinetPlace::Part::Removal;
    place.index = 0;
    // The strings have no count and run to the end. Over an InflateStream the size is huge until
    // decoding ends and exact once the reader stands at the end, so the loop stops there.
    while (cabinet.position() < cabinet.size()) {
        ++place.index;
        visitor.onRemoval(readString(cabinet));
    }
}

std::vector<std::string> readRemovalList(Stream& cabinet, const CabinetVisitor& visitor) {
    // Rewinds, so a cabinet read before is walked from its header again; an InflateStream allows
    // this only while still at its start.
    cabinet.seek(0);
    std::vector<std::string> removal;
    CabinetVisitor walk = visitor;
    walk.onRemoval = [&](std::string&& text) { removal.push_back(std::move(text)); };
    walkCabinet(cabinet, walk);
    return removal;
}

bool meansInstallFolder(std::string_view entryFolder) {
    std::string lowered(entryFolder);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return lowered.empty() || lowered == "basefolder" || lowered == "basepath";
}

std::string linkFileName(const std::string& shortcut) {
    // The last dot anywhere in the name ends it: Game.exe gives Game.lnk, a.b.c gives a.b.lnk, and
    // a name without a dot just gets .lnk added.
    const auto dot = shortcut.rfind('.');
    return (dot == std::string::npos ? shortcut : shortcut.substr(0, dot)) + ".lnk";
}

void writePackageHead(Stream& out, const PackageHead& head) {
    writeString(out, head.ship);
    writeString(out, head.folder);
}

void writeCabinetHeader(Stream& out, const CabinetHeader& header) {
    writeString(out, header.program);
    writeU32(out, static_cast<std::uint32_t>(header.pacing));
    writeString(out, header.shortcut);
    writeU32(out, header.entryCount);
}

void writeEntryHeader(Stream& out, const EntryHeader& entry) {
    writeU32(out, entry.action);
    writeString(out, entry.folder);
    writeString(out, entry.name);
    writeU32(out, entry.stamp);
    writeU32(out, entry.size);
}

void writeCabinet(Stream& out, const Package& package) {
    writeCabinetHeader(out, {package.program, package.pacing, package.shortcut,
                             static_cast<std::uint32_t>(package.entries.size())});
    for (const PackageEntry& entry : package.entries) {
        writeEntryHeader(out, {entry.action, entry.folder, entry.name, entry.stamp,
                               static_cast<std::uint32_t>(entry.data.size())});
        out.writeExact(entry.data.data(), entry.data.size());
    }
    // Removal strings get no count: readers take them to the cabinet's end, so nothing may follow
    // them.
    for (const std::string& removal : package.removal) writeString(out, removal);
}

void writePackage(Stream& out, const Package& package, DeflateSettings settings) {
    // The head stays uncompressed; only the cabinet, built whole in memory and rewound, is
    // deflated.
    writePackageHead(out, package.head);
    MemoryStream cabinet;
    writeCabinet(cabinet, package);
    cabinet.seek(0);
    deflateWholeStream(cabinet, out, kCabinetSyncSpacing, settings);
}

namespace {

// Runs one step of reading, naming the place in the package where it failed.
template <typename Step>
auto at(const std::string& where, Step step) {
    try {
        // Only Error is reworded; other exceptions pass through unchanged.
        return step();
    } catch (const Error& e) {
        throw Error(where + ": " + e.message());
    }
}

std::string placeText(const CabinetPlace& place) {
    switch (place.part) {
    case CabinetPlace::Part::Header: return "cabinet header";
    case CabinetPlace::Part::Entry:
        return "entry " + std::to_string(place.index) + " of " + std::to_string(place.entryCount);
    case CabinetPlace::Part::Removal: return "removal string " + std::to_string(place.index);
    }
    return {};
}

constexpr std::uint32_t kLargestCount = 0x7FFFFFFF;

} // namespace

void walkPackage(Stream& source, const PackageVisitor& visitor) {
    const PackageHead head = at("package head", [&] { return readPackageHead(source); });
    if (visitor.onHead) visitor.onHead(head);
    InflateStream cabinet(source);

    CabinetPlace place;
    bool named = false;   // the error names its place already
    // The cabinet ends inside the entry's data that starts at `start`.
    const auto dataCut = [&](const EntryHeader& entry, std::int64_t start) {
        // cabinet.size() is kUnknownSize until the decoding has reached the end, so this fails
        // only once the true size is known. A cabinet of 1000 bytes with an entry of 500 starting
        // at 900 gives "data of 500 bytes, but the cabinet has 100 left".
        if (cabinet.size() >= start + entry.size) return;
        named = true;
        throw Error(placeText(place) + " (" + entry.name + "): data of " + std::to_string(entry.size) +
                    " bytes, but the cabinet has " + std::to_string(cabinet.size() - start) + " left");
    };
    try {
        walkCabinet(cabinet, {.onHeader =
                                  [&](const CabinetHeader& header) {
                                      // Rejected here so walkCabinet's int32 loop counter never
                                      // gets a count that would turn negative.
                                      if (header.entryCount > kLargestCount) {
                                          named = true;
                                          throw Error("cabinet header: entry count " +
                                                      std::to_string(header.entryCount) + " is out of range");
                                      }
                                      if (visitor.onHeader) visitor.onHeader(header);
                                  },
                              .onEntry =
                                  [&](const EntryHeader& entry, Stream& data) {
                                      const std::int64_t start = data.position();
                                      // Known at once when the rest of the cabinet is decoded already.
                                      dataCut(entry, start);
                                      try {
                                          if (visitor.onEntry) {
                                              StretchStream stretch(data, entry.size);
                                              visitor.onEntry(entry, stretch);
                                          }
                                          // What the callback left unread is decoded and dropped,
                                          // so the walk stands at the next header.
                                          skipBytes(data, start + entry.size - data.position());
                                      } catch (const Error&) {
                                          // A cabinet that ends inside this data is reported
                                          // instead of the callback's error when the size is
                                          // already known.
                                          dataCut(entry, start);
                                          throw;
                                      }
                                      // The skip may have reached the end, making the size known
                                      // now.
                                      dataCut(entry, start);
                                  },
                              .onRemoval =
                                  [&](std::string&& text) {
                                      if (visitor.onRemoval) visitor.onRemoval(std::move(text));
                                  },
                              .place = &place});
    } catch (const Error& e) {
        // What a reading of the whole cabinet before the walk would have found comes first.
        try {
            // Decodes the rest of the cabinet, so a decoding error or an empty cabinet is reported
            // instead of the walk's error, as if the whole cabinet had been read first.
            cabinet.finish();
        } catch (const Error& decoding) {
            throw Error("cabinet: " + decoding.message());
        }
        if (cabinet.size() == 0) throw Error("cabinet: The cabinet file seems to be empty");
        // Errors from dataCut and the header check already name their place.
        if (named) throw;
        // Others get the place where the walk stood, as in "entry 3 of 10: ...".
        throw Error(placeText(place) + ": " + e.message());
    }
}

Package readPackage(Stream& source) {
    Package package;
    walkPackage(source, {.onHead = [&](const PackageHead& head) { package.head = head; },
                         .onHeader =
                             [&](const CabinetHeader& header) {
                                 package.program = header.program;
                                 package.pacing = header.pacing;
                                 package.shortcut = header.shortcut;
                             },
                         .onEntry =
                             [&](const EntryHeader& entry, Stream& data) {
                                 PackageEntry& out = package.entries.emplace_back();
                                 out.action = entry.action;
                                 out.folder = entry.folder;
                                 out.name = entry.name;
                                 out.stamp = entry.stamp;
                                 // In pieces, so that a size larger than the cabinet takes no more
                                 // memory than the bytes that really came.
                                 constexpr std::size_t kPiece = 1 << 20;
                                 while (out.data.size() < entry.size) {
                                     const std::size_t had = out.data.size();
                                     // Example: an entry.size of 3,000,000 grows the vector by
                                     // 1,048,576, 1,048,576 and 902,848 bytes, each filled before
                                     // the next.
                                     out.data.resize(had + std::min<std::size_t>(entry.size - had, kPiece));
                                     data.readExact(out.data.data() + had, out.data.size() - had);
                                 }
                             },
                         .onRemoval = [&](std::string&& text) { package.removal.push_back(std::move(text)); }});
    return package;
}

} // namespace vantrim
