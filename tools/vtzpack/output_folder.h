#pragma once
// The folder that an extraction writes into. No symbolic link (on Windows: no reparse point,
// which includes junctions) inside it is followed: a link where a folder is needed is refused,
// and a link where a file goes is replaced as a whole (only with force), never written through.
// The folder itself may be a link; the caller chose it.
//
// A new file is written at its name and removed again when its writing fails. A file that
// replaces another is written beside it and moved over it when complete, so a failed write
// never harms the file it was to replace.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/stream.h"

namespace vantrim::vtzpack {

class OutputFolder;

// One file being written. Dropped before finish(), it leaves nothing behind.
class PendingFile {
public:
    virtual ~PendingFile() = default;
    // Where the file's bytes go.
    virtual Stream& content() = 0;
    // Gives the file the stamp as its modification time (none: left as the time of writing)
    // and puts it at its name.
    virtual void finish(std::optional<std::uint32_t> stamp) = 0;
    // The file's path, as the system names it.
    virtual const std::string& path() const = 0;
};

class OutputFolder {
public:
    // Touches nothing yet. path: as the user gave it, in the system's encoding.
    OutputFolder(std::string path, bool force);

    // Why a file at these components (Windows-1252 names) cannot be written, judged from what
    // is on disk now: the output folder is no folder, a component that must be a folder is a
    // link or a file, the file exists (without force) or is a folder. Nothing when it can.
    std::optional<std::string> obstacle(const std::vector<std::string>& parts) const;

    // Creates the output folder, with its missing parents, when missing.
    void create();

    // Starts the file at these components, creating its missing folders.
    std::unique_ptr<PendingFile> begin(const std::vector<std::string>& parts);

    // Whether the file system takes names that differ only in letter case as one.
    static bool caseInsensitive();

private:
    std::string path_;
    bool force_;
};

} // namespace vantrim::vtzpack
