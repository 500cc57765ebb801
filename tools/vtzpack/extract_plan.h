#pragma once
// Which files an extraction writes, decided from the archive's names alone before anything is
// written: the entries or records that the patterns select, each as the components of its
// path below the output folder. A name that could land outside that folder, or that Windows
// could not hold as given, is refused with an error that names the entry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/backup_archive.h"
#include "formats/package.h"

namespace vantrim::vtzpack {

// One file to write. Texts are Windows-1252, as the archive stores them.
struct PlannedFile {
    std::string label;                // how messages name it: entry 2 of 5 "bin\x.dll"
    std::vector<std::string> parts;   // the folders below the output folder, then the file name
    std::uint32_t stamp = 0;
    std::size_t index = 0;            // the entry's or the record's place in the archive, from 0
    std::uint32_t size = 0;           // a package entry's data bytes
};

// The components of a path below a folder, or why the text cannot be one: an absolute name,
// an empty name, a "." or ".." component, a colon, a device name, a character that Windows
// does not allow in names, or a component that ends in a dot or a blank (Windows would drop
// them and write another name). Empty components between separators count as one separator.
struct RelativePath {
    std::vector<std::string> parts;
    std::optional<std::string> refusal;
};
RelativePath relativePath(std::string_view text);

// The patterns of the command line ("*" and "?" as wildcards, letters in either case, "/"
// taken as "\"). No pattern selects everything. A pattern that selects nothing is an error.
class Selection {
public:
    explicit Selection(std::vector<std::string> patterns);
    bool selects(std::string_view path);
    // "no entry matches "x"" for the first pattern that matched nothing.
    void requireEveryPatternUsed(const std::string& what) const;

private:
    std::vector<std::string> patterns_;
    std::vector<bool> used_;
};

// A package entry's path below the install folder: folder\name, or the name alone when the
// entry folder means the install folder itself.
std::string entryPath(const std::string& folder, const std::string& name);

// Plans a package's entries one by one as a reading of the package meets them. A name that is
// refused is kept until finish(), so that a fault found later in the package is reported
// first, as when the whole package was read before the plan.
class PackagePlanner {
public:
    PackagePlanner(Selection& selection, std::uint32_t entryCount);
    void add(std::size_t index, const EntryHeader& entry);
    // The files to write; or the first refusal, then a pattern that selected nothing.
    std::vector<PlannedFile> finish();

private:
    Selection& selection_;
    std::string of_;
    std::vector<PlannedFile> files_;
    std::optional<std::string> refusal_;
};

std::vector<PlannedFile> planPackage(const Package& package, Selection& selection);

// The name of each record below the archive's folder field: "c:\Vantrim\bin\x.dll" in an
// archive of "c:\Vantrim" is "bin\x.dll". A name outside the folder field is refused. The
// records are planned one by one as a walk of the archive meets them, and only the selected
// files are kept; a refusal waits for finish(), so that a fault found later in the archive is
// reported first, as when the whole archive was read before the plan.
class BackupPlanner {
public:
    BackupPlanner(std::string folder, Selection& selection);
    void add(const BackupRecordHeader& record);
    // The files to write; or the first refusal, then a pattern that selected nothing.
    std::vector<PlannedFile> finish();

private:
    std::string folder_, base_;
    Selection& selection_;
    std::size_t index_ = 0;
    std::vector<PlannedFile> files_;
    std::optional<std::string> refusal_;
};

std::vector<PlannedFile> planBackup(const std::string& folder, const std::vector<BackupRecordHeader>& records,
                                    Selection& selection);

// Two planned files at one place (letters compared in either case on Windows, where the file
// system does so) are refused unless force lets the later one replace the earlier; a file
// where another needs a folder is refused always.
void requireDistinctTargets(const std::vector<PlannedFile>& files, bool caseInsensitive, bool force);

// A name for messages, in double quotes, as the system shows names (see nativeFromWindows1252),
// with control characters written as \xNN so that a message stays on one line.
std::string quotedName(std::string_view text);

} // namespace vantrim::vtzpack
