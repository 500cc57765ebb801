#pragma once
// The package file as the install reads it: opened once, at the check, and held from there to
// the end of the last pass, read only and with writing, renaming and deleting denied to others.
// Every reader of the install reads through that one handle (the head, the signature's check,
// both passes and all their threads), each at a position of its own, and never opens the
// package again by its path: through a folder link, a drive mapping or a network share, a path
// can lead to another file by the time it is opened again, and the install would write what
// the check never saw. The cabinet is never in memory as a whole: each pass decodes it again
// from the package file through small buffers, on threads of its own. The first decodes it
// between the sync points that vtzpack leaves in it (a cabinet without them on one thread) and
// keeps restart points of it, so that the second decodes any cabinet on two threads.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/host.h"
#include "engine/install/cabinet_digest.h"
#include "engine/shell/files_in_use.h"
#include "engine/shell/volume_space.h"
#include "formats/decode_ahead_stream.h"
#include "formats/file_stream.h"
#include "formats/package.h"
#include "formats/restart_points.h"

namespace vantrim {

class HeldPackage {
public:
    // Puts a reader of the package behind a stream of the caller's own. Tests make the
    // reading fail as a drive that is gone does, or change the bytes as a hostile file server
    // could.
    using ReaderWrap = std::function<std::unique_ptr<Stream>(std::unique_ptr<Stream> reader)>;

    // Opens the package, lets window messages run, and moves past its head.
    HeldPackage(const std::string& path, Host& host, ReaderWrap wrap = {});

    // The package file as held, for reading its signature's trailer.
    Stream& file() { return file_; }
    // A reader of the package at its start, for a thread of its own (its signature's check),
    // reading through the held handle.
    std::unique_ptr<Stream> reader() const;
    // Where the cabinet starts in the package file.
    std::int64_t cabinetStart() const { return cabinetStart_; }
    // The cabinet decoded from its start, for the first pass, which keeps its restart points.
    std::unique_ptr<DecodeAheadStream> cabinet();
    // The same for a later pass, decoded ahead between those points on two threads of its own
    // while the reader works on what came. Only after a first pass that decoded the whole
    // cabinet.
    std::unique_ptr<DecodeAheadStream> cabinetDecodedAhead();

private:
    // A reader for a decoding thread, at the cabinet's start.
    DecodeAheadStream::OpenSource cabinetSource() const;

    ReaderWrap wrap_;
    FileStream file_;
    std::int64_t cabinetStart_ = 0;
    RestartPoints points_;
};

// What the first pass found.
struct CheckedCabinet {
    std::vector<std::string> removal;
    std::int64_t size = 0;             // the decoded cabinet's bytes
    std::int64_t compressedSize = 0;   // its compressed bytes, from its start to its stream's end
    CabinetHeader header;
    EntryDigest entries;
};

// The first pass: decodes the whole cabinet and walks all of it as the removal pre-pass reads
// it, every path checked against the path rules; onEntry sees each entry once its paths have
// passed. Lets window messages run once the decoding has ended. Failures come in the order in
// which a cabinet decoded whole before its walk shows them: the decoder's error, then "The
// cabinet file seems to be empty", then a reading error or an unsafe path of the walk, then
// "Stream read error" for a last entry whose data runs past the cabinet's end.
CheckedCabinet checkCabinet(DecodeAheadStream& cabinet, Host& host,
                            const std::function<void(const EntryHeader&)>& onEntry = {});

// The whole first pass of a run, and the package held for the rest of it.
struct CheckedPackage {
    CheckedPackage(const std::string& path, Host& host, HeldPackage::ReaderWrap wrap = {})
        : package(path, host, std::move(wrap)) {}

    HeldPackage package;
    CheckedCabinet cabinet;
    std::optional<VolumeSpace> volume;   // of the install folder, as asked before the pass
    std::uint64_t need = 0;              // the room the install takes there
    std::vector<FileChange> changes;     // the files there that the install replaces, renames or removes
};

} // namespace vantrim
