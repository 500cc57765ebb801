#include "engine/backup/backup_check.h"

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "engine/backup/buffer_shelf.h"
#include "engine/backup/path_limits.h"
#include "engine/backup/stoppable_stream.h"
#include "formats/backup_archive.h"
#include "formats/deflate.h"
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

// The rules on the records' names, applied in archive order.
class NameRules {
public:
    explicit NameRules(const std::string& folder)
        : folder_(folder), base_(!folder.empty() && folder.back() == '\\' ? folder : folder + "\\") {}

    void check(const BackupRecordHeader& header) {
        if (header.name.size() <= base_.size() || header.name.compare(0, base_.size(), base_) != 0)
            throw Error("the name is not below the folder \"" + folder_ + "\"");
        if (const auto reason = unsafePathReason(std::string_view(header.name).substr(base_.size())))
            throw Error("the name leads outside the folder \"" + folder_ + "\" (" + *reason + ")");
        if (const auto reason = unwritableReason(header.name)) throw Error(*reason);
        requireFileAndFoldersApart(header.name);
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
    std::set<std::string, std::less<>> files_;
};

// The walk of the records with their Deflate streams decoded on the workers. This thread reads
// each record and checks its name in archive order; a worker decodes its data to nowhere. The
// results are taken in archive order too, and before this thread raises an error of its own
// (a record cut short, a wrong name), so that the error raised is the one of the first wrong
// record, as a walk on one thread finds it.
class RecordCheck {
public:
    RecordCheck(Stream& archive, const std::string& folder, const WorkLimits& limits)
        : archive_(archive), rules_(folder), budget_(limits.budget), ahead_(limits.jobsAhead()),
          buffers_(ahead_), sinks_(limits.workerCount()), work_(limits.workerCount()) {}

    void run() {
        for (int index = 1; archive_.position() < archive_.size(); ++index) {
            const std::string where = "record " + std::to_string(index);
            BackupRecordHeader header;
            try {
                header = readBackupRecordHeader(archive_);
            } catch (const Error& e) {
                failAfterEarlierRecords(where + ": " + e.message());
            }
            const std::string named = where + " (" + header.name + ")";
            std::unique_ptr<MemoryStream> data;
            try {
                rules_.check(header);
                if (header.compressedSize > 0) {
                    data = buffers_.lend();
                    readBackupRecordData(archive_, header.compressedSize, *data);
                }
            } catch (const Error& e) {
                failAfterEarlierRecords(named + ": " + e.message());
            }
            if (data) decodeOnAWorker(named, std::move(data));
        }
        while (!pending_.empty()) takeOldest();
    }

private:
    struct Pending {
        std::string where;
        std::unique_ptr<MemoryStream> data;   // read by a worker until its result is taken
        std::int64_t size;
    };

    void decodeOnAWorker(const std::string& where, std::unique_ptr<MemoryStream> data) {
        // The compressed data held stays within the budget; a record larger than that is
        // decoded alone.
        const std::int64_t size = data->size();
        while (!pending_.empty() && (held_ + size > budget_ || pending_.size() >= ahead_)) takeOldest();
        MemoryStream* source = data.get();
        held_ += size;
        pending_.push_back({where, std::move(data), size});
        // What is wrong with the data comes back as a text: the error stays on the worker.
        work_.submit([source, &sinks = sinks_, &stopping = work_.stopping()]() -> std::optional<std::string> {
            std::unique_ptr<DiscardStream> sink = sinks.lend();
            try {
                StoppableSource stoppable(*source, stopping);
                inflateWholeStream(stoppable, *sink);
            } catch (const Error& e) {
                return e.message();
            }
            sinks.giveBack(std::move(sink));
            return std::nullopt;
        });
    }

    void takeOldest() {
        Pending oldest = std::move(pending_.front());
        pending_.pop_front();
        held_ -= oldest.size;
        if (const std::optional<std::string> error = work_.take()) throw Error(oldest.where + ": " + *error);
        buffers_.giveBack(std::move(oldest.data));
    }

    [[noreturn]] void failAfterEarlierRecords(const std::string& error) {
        while (!pending_.empty()) takeOldest();
        throw Error(error);
    }

    Stream& archive_;
    NameRules rules_;
    std::int64_t budget_;
    std::size_t ahead_;
    std::int64_t held_ = 0;
    BufferShelf buffers_;
    Shelf<DiscardStream> sinks_;
    // The records' data is held here until its result is taken: the workers, declared last,
    // are joined before it goes, on every path out of the check.
    std::deque<Pending> pending_;
    OrderedWork<std::optional<std::string>> work_;
};

} // namespace

void checkBackupArchive(Stream& archive, const std::string& folder, const WorkLimits& limits) {
    try {
        RecordCheck(archive, folder, limits).run();
    } catch (const Error& e) {
        throw Error(kCannotRestore + e.message());
    }
}

} // namespace vantrim
