#include "formats/package.h"

#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/fields.h"

namespace vantrim {

PackageHead readPackageHead(Stream& package) {
    PackageHead head;
    head.ship = readString(package);
    head.folder = readString(package);
    return head;
}

void skipPackageHead(Stream& package) {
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

std::vector<std::string> readRemovalList(Stream& cabinet, const CabinetVisitor& visitor) {
    cabinet.seek(0);
    const CabinetHeader header = readCabinetHeader(cabinet);
    if (visitor.onHeader) visitor.onHeader(header);
    const auto count = static_cast<std::int32_t>(header.entryCount);
    for (std::int32_t i = 0; i < count; ++i) {
        const EntryHeader entry = readEntryHeader(cabinet);
        skipBytes(cabinet, entry.size);
        if (visitor.onEntry) visitor.onEntry(entry);
    }
    std::vector<std::string> removal;
    while (cabinet.position() < cabinet.size()) removal.push_back(readString(cabinet));
    return removal;
}

bool meansInstallFolder(std::string_view entryFolder) {
    std::string lowered(entryFolder);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return lowered.empty() || lowered == "basefolder" || lowered == "basepath";
}

std::string linkFileName(const std::string& shortcut) {
    const auto dot = shortcut.rfind('.');
    return (dot == std::string::npos ? shortcut : shortcut.substr(0, dot)) + ".lnk";
}

void writeCabinet(Stream& out, const Package& package) {
    writeString(out, package.program);
    writeU32(out, static_cast<std::uint32_t>(package.pacing));
    writeString(out, package.shortcut);
    writeU32(out, static_cast<std::uint32_t>(package.entries.size()));
    for (const PackageEntry& entry : package.entries) {
        writeU32(out, entry.action);
        writeString(out, entry.folder);
        writeString(out, entry.name);
        writeU32(out, entry.stamp);
        writeU32(out, static_cast<std::uint32_t>(entry.data.size()));
        out.writeExact(entry.data.data(), entry.data.size());
    }
    for (const std::string& removal : package.removal) writeString(out, removal);
}

void writePackage(Stream& out, const Package& package) {
    writeString(out, package.head.ship);
    writeString(out, package.head.folder);
    MemoryStream cabinet;
    writeCabinet(cabinet, package);
    cabinet.seek(0);
    deflateWholeStream(cabinet, out);
}

namespace {

// Runs one step of reading, naming the place in the package where it failed.
template <typename Step>
auto at(const std::string& where, Step step) {
    try {
        return step();
    } catch (const Error& e) {
        throw Error(where + ": " + e.message());
    }
}

constexpr std::uint32_t kLargestCount = 0x7FFFFFFF;

} // namespace

Package readPackage(Stream& source) {
    Package package;
    package.head = at("package head", [&] { return readPackageHead(source); });
    MemoryStream cabinet;
    at("cabinet", [&] { inflateWholeStream(source, cabinet); return 0; });
    if (cabinet.size() == 0) throw Error("cabinet: The cabinet file seems to be empty");
    cabinet.seek(0);

    const CabinetHeader header = at("cabinet header", [&] { return readCabinetHeader(cabinet); });
    package.program = header.program;
    package.pacing = header.pacing;
    package.shortcut = header.shortcut;
    if (header.entryCount > kLargestCount)
        throw Error("cabinet header: entry count " + std::to_string(header.entryCount) + " is out of range");

    for (std::uint32_t i = 0; i < header.entryCount; ++i) {
        const std::string where = "entry " + std::to_string(i + 1) + " of " + std::to_string(header.entryCount);
        const EntryHeader entry = at(where, [&] { return readEntryHeader(cabinet); });
        if (entry.size > cabinet.remaining())
            throw Error(where + " (" + entry.name + "): data of " + std::to_string(entry.size) +
                        " bytes, but the cabinet has " + std::to_string(cabinet.remaining()) + " left");
        PackageEntry& out = package.entries.emplace_back();
        out.action = entry.action;
        out.folder = entry.folder;
        out.name = entry.name;
        out.stamp = entry.stamp;
        out.data.resize(entry.size);
        cabinet.readExact(out.data.data(), entry.size);
    }
    while (cabinet.position() < cabinet.size()) {
        const std::string where = "removal string " + std::to_string(package.removal.size() + 1);
        package.removal.push_back(at(where, [&] { return readString(cabinet); }));
    }
    return package;
}

} // namespace vantrim
