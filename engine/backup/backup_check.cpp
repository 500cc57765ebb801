#include "engine/backup/backup_check.h"

#include <set>
#include <string_view>

#include "engine/backup/path_limits.h"
#include "formats/backup_archive.h"
#include "formats/discard_stream.h"
#include "formats/error.h"
#include "formats/path_safety.h"

namespace vantrim {
namespace {

constexpr const char* kCannotRestore = "The backup archive cannot be restored: ";
// Besides the colon (a drive or a stream, refused as unsafe), what Windows refuses in a name.
// The backup writes names with backslashes only, so a "/" is refused as well: the restore
// would make its folders by the backslashes alone.
constexpr std::string_view kRefusedCharacters = "<>\"|?*/";

std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Why the restore could not write a file of this name, which lies below the folder.
std::optional<std::string> unwritableReason(const std::string& name) {
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 32) return "the name holds a control character";
        if (kRefusedCharacters.find(c) != std::string_view::npos)
            return "the name holds \"" + std::string(1, c) + "\", which no file name can hold";
    }
    if (name.back() == '\\') return "the name ends with a backslash";
    if (name.size() > kLongestFilePath || name.rfind('\\') > kLongestFolderPath)
        return "the name is longer than the system allows";
    return std::nullopt;
}

class CheckingSink final : public BackupRecordSink {
public:
    explicit CheckingSink(const std::string& folder)
        : folder_(folder), base_(!folder.empty() && folder.back() == '\\' ? folder : folder + "\\") {}

    Stream& begin(const BackupRecordHeader& header) override {
        if (header.name.size() <= base_.size() || header.name.compare(0, base_.size(), base_) != 0)
            throw Error("the name is not below the folder \"" + folder_ + "\"");
        if (const auto reason = unsafePathReason(std::string_view(header.name).substr(base_.size())))
            throw Error("the name leads outside the folder \"" + folder_ + "\" (" + *reason + ")");
        if (const auto reason = unwritableReason(header.name)) throw Error(*reason);
        requireFileAndFoldersApart(header.name);
        return discard_;
    }

private:
    // A file that a record writes cannot be a folder that another record's file needs, in
    // either order; names differ in the case of the letters A to Z only when they are one.
    // Only the names are kept, once each in order, so the check holds about what the archive
    // holds: keeping every folder of every name would hold a name of n folders n times.
    void requireFileAndFoldersApart(const std::string& name) {
        std::string file = folded(name);
        const std::string below = file + "\\";
        const auto next = files_.lower_bound(below);   // the first earlier name below this one, if any
        bool apart = next == files_.end() || next->compare(0, below.size(), below) != 0;
        for (std::size_t cut = file.find('\\', base_.size()); apart && cut != std::string::npos;
             cut = file.find('\\', cut + 1))
            apart = !files_.contains(std::string_view(file).substr(0, cut));
        if (!apart) throw Error("a file and a folder of the archive have the same name");
        files_.insert(std::move(file));
    }

    std::string folder_;
    std::string base_;
    DiscardStream discard_;
    std::set<std::string, std::less<>> files_;
};

} // namespace

void checkBackupArchive(Stream& archive, const std::string& folder) {
    CheckingSink sink(folder);
    try {
        walkBackupRecords(archive, sink);
    } catch (const Error& e) {
        throw Error(kCannotRestore + e.message());
    }
}

} // namespace vantrim
