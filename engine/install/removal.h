#pragma once
// The removal pre-pass: the first walk over the inflated cabinet. It reads the whole cabinet
// layout (every entry's fields, moving past their data) and the removal list at its end, checks
// every path the package names, and only then deletes the files that the removal list matches,
// logging each search and each deletion. Reading errors and unsafe paths raise before anything
// is deleted; a failed search or deletion is only logged.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/host.h"
#include "engine/install_state.h"
#include "formats/package.h"
#include "formats/stream.h"

namespace vantrim {

// The first walk without its deletions: the removal list, after every path the package names
// has passed the path rules. onHeader and onEntry see the header and each entry once their
// paths have passed. The cabinet
// is read from its start; its position is left where the reading ended.
std::vector<std::string> readCheckedRemovalList(Stream& cabinet,
                                                const std::function<void(const EntryHeader&)>& onEntry = {},
                                                const std::function<void(const CabinetHeader&)>& onHeader = {});

// The deletions of the pre-pass: each removal string, its deletions included, before the next.
void removeListed(const std::vector<std::string>& removal, InstallState& state, Host& host);

// The text before the first backslash (all of it when there is none), and after it.
std::string removalFolderPart(const std::string& removal);
std::string removalPatternPart(const std::string& removal);

// Deletes every file that the install folder's subfolder and the pattern match; one log line
// per failed search, deleted file and failed deletion. Never raises.
void removeMatchingFiles(InstallState& state, Host& host, const std::string& folder, const std::string& pattern);

// What the search of remove matching files finds, without deleting anything: each entry's
// path as the deletion builds it, with its attributes and size as the search gives them.
struct RemovalMatch {
    std::string path;
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
};
std::vector<RemovalMatch> removalMatches(const std::string& installFolder, const std::string& folder,
                                         const std::string& pattern);

} // namespace vantrim
