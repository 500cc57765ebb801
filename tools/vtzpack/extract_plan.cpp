/*
 * Turns the entries of a package or the records of a backup archive into a plan of files to write.
 * Each selected path is split into parts that Windows would keep as given, with a label for
 * messages, its stamp, its index in the archive and, for entries, its size. Selection matches
 * wildcard patterns against backslash paths and remembers which patterns matched. Each planner
 * records only its first refusal and ignores later entries or records; finish throws that refusal,
 * then throws if any pattern matched nothing. requireDistinctTargets then checks the plan for two
 * files at one place, or a file where another needs a folder.
 */
#include "tools/vtzpack/extract_plan.h"

#include <cstdio>
#include <functional>
#include <map>

#include "formats/error.h"
#include "formats/path_safety.h"
#include "tools/vtzpack/manifest.h"
#include "tools/vtzpack/windows1252.h"

namespace vantrim::vtzpack {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Characters that Windows refuses in a file or folder name (the colon is a rule of its own).
std::optional<std::string> forbiddenCharacter(std::string_view component) {
    for (const char ch : component) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes below 0x20 are named by their code, so a tab gives "the control character 0x09".
        if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", c);
            return "the control character " + std::string(code);
        }
        if (std::string_view("<>\"|?*").find(ch) != std::string_view::npos)
            return "the character " + std::string(1, ch) + ", which Windows does not allow in names";
    }
    return std::nullopt;
}

std::string refusal(const std::string& label, const std::string& reason) {
    return label + " is refused (" + reason + "); nothing was written";
}

// Letters in either case, as the Windows file system compares names: A-Z and the letters of
// Windows-1252 that have a capital.
char folded(char ch) {
    // Maps lower-case letters to their capitals: a-z and 0xE0-0xFE less 0xF7 by subtracting 0x20
    // (0xE9 gives 0xC9), plus four letters whose capitals lie elsewhere in Windows-1252; every
    // other byte, 0xDF among them, stays as it is.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 0x20);
    switch (c) {
    case 0x9A: return static_cast<char>(0x8A);   // s with caron
    case 0x9C: return static_cast<char>(0x8C);   // ligature oe
    case 0x9E: return static_cast<char>(0x8E);   // z with caron
    case 0xFF: return static_cast<char>(0x9F);   // y with diaeresis
    default: return ch;
    }
}

// Joins the first count parts with backslashes and folds the result when asked, so {"a", "B"}
// gives "A\B" either way and {"a", "b"} gives "A\B" only case-insensitively.
std::string keyOf(const std::vector<std::string>& parts, std::size_t count, bool caseInsensitive) {
    std::string key;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) key += '\\';
        key += parts[i];
    }
    if (caseInsensitive)
        for (char& c : key) c = folded(c);
    return key;
}

} // namespace

// Control characters and 0x7F become \xNN, so a tab shows as \x09; the text is then converted to
// the system's encoding and put in quotes.
std::string quotedName(std::string_view text) {
    std::string shown;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            shown += code;
        } else {
            shown += ch;
        }
    }
    return "\"" + nativeFromWindows1252(shown) + "\"";
}

// Checks the whole text first (empty, leading or trailing separator, the installer path rules),
// then each component; refuse clears the parts so a refused path never carries partial ones.
RelativePath relativePath(std::string_view text) {
    RelativePath out;
    const auto refuse = [&](std::string reason) {
        out.parts.clear();
        out.refusal = std::move(reason);
        return out;
    };
    if (text.empty()) return refuse("an empty name");
    if (isSeparator(text.front())) return refuse("an absolute name");
    if (isSeparator(text.back())) return refuse("an empty file name");
    if (auto reason = unsafePathReason(text)) return refuse(*reason);
    std::size_t start = 0;
    // The <= lets the component after the last separator be visited; start then passes the end and
    // the loop stops. Doubled separators give empty components, which are skipped, so "a\\b" gives
    // {"a", "b"}.
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        const std::string_view component = text.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        if (component == ".") return refuse("a \".\" folder");
        if (auto reason = forbiddenCharacter(component)) return refuse(*reason);
        // Windows would store "a." as "a", so two different names could land on one file; such
        // names are refused instead.
        if (component.back() == '.' || component.back() == ' ')
            return refuse("the name " + quotedName(component) + " ends in a dot or a blank, which Windows drops");
        out.parts.emplace_back(component);
    }
    return out;
}

Selection::Selection(std::vector<std::string> patterns) : patterns_(std::move(patterns)), used_(patterns_.size()) {
    for (std::string& pattern : patterns_)
        for (char& c : pattern)
            if (c == '/') c = '\\';
}

// Every pattern is tried even after one matches, so each is marked used; with no patterns,
// everything is selected.
bool Selection::selects(std::string_view path) {
    bool selected = patterns_.empty();
    for (std::size_t i = 0; i < patterns_.size(); ++i)
        if (wildcardMatch(patterns_[i], path)) selected = used_[i] = true;
    return selected;
}

void Selection::requireEveryPatternUsed(const std::string& what) const {
    for (std::size_t i = 0; i < patterns_.size(); ++i)
        if (!used_[i]) throw Error("no " + what + " matches " + quotedName(patterns_[i]) + "; nothing was written");
}

// Entries whose folder means the install folder get their bare name; others get folder\name.
std::string entryPath(const std::string& folder, const std::string& name) {
    return meansInstallFolder(folder) ? name : folder + "\\" + name;
}

// " of N " is built once, giving labels such as entry 3 of 10 "bin\a.exe".
PackagePlanner::PackagePlanner(Selection& selection, std::uint32_t entryCount)
    : selection_(selection), of_(" of " + std::to_string(entryCount) + " ") {}

// After a refusal, later entries are ignored; an entry that no pattern selects is never checked at
// all.
void PackagePlanner::add(std::size_t index, const EntryHeader& entry) {
    if (refusal_) return;
    const std::string path = entryPath(entry.folder, entry.name);
    if (!selection_.selects(path)) return;
    const std::string label = "entry " + std::to_string(index + 1) + of_ + quotedName(path);
    RelativePath relative = relativePath(path);
    if (relative.refusal) {
        refusal_ = refusal(label, *relative.refusal);
        return;
    }
    files_.push_back({label, std::move(relative.parts), entry.stamp, index, entry.size});
}

std::vector<PlannedFile> PackagePlanner::finish() {
    if (refusal_) throw Error(*refusal_);
    selection_.requireEveryPatternUsed("entry");
    return std::move(files_);
}

// Builds each entry's header from its fields, with the data's length as its size, so a package
// held in memory is planned just as a streamed one.
std::vector<PlannedFile> planPackage(const Package& package, Selection& selection) {
    PackagePlanner planner(selection, static_cast<std::uint32_t>(package.entries.size()));
    for (std::size_t i = 0; i < package.entries.size(); ++i) {
        const PackageEntry& e = package.entries[i];
        planner.add(i, {e.action, e.folder, e.name, e.stamp, static_cast<std::uint32_t>(e.data.size())});
    }
    return planner.finish();
}

// base_ is the folder with one trailing backslash: "C:\Data" and "C:\Data\" both give "C:\Data\",
// and an empty folder gives "\".
BackupPlanner::BackupPlanner(std::string folder, Selection& selection)
    : folder_(std::move(folder)),
      base_(!folder_.empty() && folder_.back() == '\\' ? folder_ : folder_ + "\\"),
      selection_(selection) {}

void BackupPlanner::add(const BackupRecordHeader& record) {
    // The index is counted before the refusal check, so it stays the record's position in the
    // archive.
    const std::size_t index = index_++;
    if (refusal_) return;
    const std::string& name = record.name;
    const auto label = [&] { return "record " + std::to_string(index + 1) + " " + quotedName(name); };
    // A record counts as below the folder only when its name is strictly longer than base_ and
    // begins with it: "C:\Data\x\y.txt" gives "x\y.txt", while "C:\Data\" itself is not below.
    const bool below = name.size() > base_.size() && name.compare(0, base_.size(), base_) == 0;
    if (!below) {
        // Selected by its whole name, so that no pattern can hide it when none is given.
        if (selection_.selects(name))
            refusal_ = refusal(label(), "it is not below the archive's folder " + quotedName(folder_));
        return;
    }
    const std::string path = name.substr(base_.size());
    if (!selection_.selects(path)) return;
    RelativePath relative = relativePath(path);
    if (relative.refusal) {
        refusal_ = refusal(label(), *relative.refusal);
        return;
    }
    // Backup records are planned without a size, unlike package entries.
    files_.push_back({label(), std::move(relative.parts), record.stamp, index});
}

std::vector<PlannedFile> BackupPlanner::finish() {
    if (refusal_) throw Error(*refusal_);
    selection_.requireEveryPatternUsed("record");
    return std::move(files_);
}

std::vector<PlannedFile> planBackup(const std::string& folder, const std::vector<BackupRecordHeader>& records,
                                    Selection& selection) {
    BackupPlanner planner(folder, selection);
    for (const BackupRecordHeader& record : records) planner.add(record);
    return planner.finish();
}

void requireDistinctTargets(const std::vector<PlannedFile>& files, bool caseInsensitive, bool force) {
    // Each place once, with the first file written there. The folders are not kept: a path of
    // n folders would be held n times over, and a long one would take the memory of its square.
    std::map<std::string, const PlannedFile*> fileAt;
    // emplace keeps the first file of the plan for each key, so a later duplicate finds a
    // different pointer below.
    for (const PlannedFile& file : files) fileAt.emplace(keyOf(file.parts, file.parts.size(), caseInsensitive), &file);
    for (const PlannedFile& file : files) {
        const std::string key = keyOf(file.parts, file.parts.size(), caseInsensitive);
        const PlannedFile* first = fileAt.at(key);
        // With force the later file is allowed and replaces the earlier at write time; without it
        // the pair is refused.
        if (first != &file && !force)
            throw Error(refusal(file.label, first->label + " writes the same file; --force lets the later one replace it"));
        // The places below this one lie together in key order; the first file of the plan
        // among them is the one that needs the folder.
        const std::string below = key + '\\';
        const PlannedFile* needs = nullptr;
        // Keys that start with key plus a backslash are contiguous in the map, from lower_bound
        // on; since the plan is one vector, the lower address is the earlier file. Files "a" and
        // "a\b.txt" make "a" refused.
        for (auto it = fileAt.lower_bound(below); it != fileAt.end() && it->first.starts_with(below); ++it)
            if (!needs || std::less<>()(it->second, needs)) needs = it->second;
        if (needs) throw Error(refusal(file.label, needs->label + " needs a folder at its place"));
    }
}

} // namespace vantrim::vtzpack
