#include "engine/install/cabinet_pass.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "engine/install/removal.h"
#include "formats/error.h"
#include "formats/offset_reader.h"

namespace vantrim {
namespace {

constexpr const char* kCabinetEmpty = "The cabinet file seems to be empty";

} // namespace

HeldPackage::HeldPackage(const std::string& path, Host& host, ReaderWrap wrap)
    : wrap_(std::move(wrap)), file_(path, OpenMode::Held) {
    host.pumpMessages();
    skipPackageHead(file_);
    cabinetStart_ = file_.position();
}

std::unique_ptr<DecodeAheadStream> HeldPackage::cabinet() {
    points_ = RestartPoints();
    // The reader only walks the entries' fields: every core decodes, up to four.
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
    return std::make_unique<DecodeAheadStream>(cabinetSource(), &points_, threads);
}

std::unique_ptr<DecodeAheadStream> HeldPackage::cabinetDecodedAhead() {
    return std::make_unique<DecodeAheadStream>(cabinetSource(), points_);
}

std::unique_ptr<Stream> HeldPackage::reader() const {
    // Each reader keeps a position of its own and reads at it through the one handle (its
    // reads at an offset take turns; see FileStream::readAt). A second handle would not do:
    // ReOpenFile opens the file again by the name it was opened with under Wine, and reads at
    // an offset given with each read cost a trip to Wine's server, some 50 us each.
    std::unique_ptr<Stream> reader = std::make_unique<OffsetReader>(file_, 0);
    return wrap_ ? wrap_(std::move(reader)) : std::move(reader);
}

DecodeAheadStream::OpenSource HeldPackage::cabinetSource() const {
    return [this] {
        std::unique_ptr<Stream> file = reader();
        file->seek(cabinetStart_);
        return file;
    };
}

CheckedCabinet checkCabinet(DecodeAheadStream& cabinet, Host& host, const std::function<void(const EntryHeader&)>& onEntry) {
    CheckedCabinet checked;
    std::exception_ptr walkFailure;
    std::int64_t walkEnd = 0;
    try {
        // The window stays answerable while the pass decodes: a large package takes a while.
        checked.removal = readCheckedRemovalList(
            cabinet,
            [&](const EntryHeader& entry) {
                host.pumpMessages();
                checked.entries.add(entry);
                if (onEntry) onEntry(entry);
            },
            [&](const CabinetHeader& header) { checked.header = header; });
        walkEnd = cabinet.position();
    } catch (const Error&) {
        walkFailure = std::current_exception();
    }
    cabinet.finish();
    host.pumpMessages();
    checked.size = cabinet.size();
    checked.compressedSize = cabinet.compressedSize();
    if (checked.size == 0) throw Error(kCabinetEmpty);
    if (walkFailure) std::rethrow_exception(walkFailure);
    // The walk moves past the last entry's data without reading it: data that runs past the
    // cabinet's end leaves it there.
    if (walkEnd > checked.size) throw Error(kStreamReadError);
    return checked;
}

} // namespace vantrim
