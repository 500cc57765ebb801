#include "engine/backup/backup_check.h"

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "engine/backup/buffer_shelf.h"
#include "engine/backup/path_limits.h"
#include "engine/backup/stoppable_stream.h"
#include "engine/host.h"
#include "formats/backup_archive.h"
#include "formats/deflate.h"
#include "formats/discard_stream.h"
#include "formats/error.h"
#include "formats/offset_reader.h"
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
// each record's fields and checks its name in archive order; a worker reads its data (from an
// archive that reads at offsets; else this thread reads it) and decodes it to nowhere. The
// results are taken in archive order too, and before this thread raises an error of its own
// (a record cut short, a wrong name), so that the error raised is the one of the first wrong
// record, as a walk on one thread finds it.
class RecordCheck {
public:
    RecordCheck(Stream& archive, const std::string& folder, const WorkLimits& limits, const CheckProgress& progress,
                std::uint64_t clusterSize)
        : archive_(archive), progress_(progress), cluster_(clusterSize > 0 ? clusterSize : 1), rules_(folder), budget_(limits.budget), ahead_(limits.jobsAhead()),
          buffers_(limits.buffersKept()), sinks_(limits.workerCount()), work_(limits.workerCount()) {
        if (archive.readsAt()) reader_.emplace(archive, archive.position());
    }

    // The room that the restored files take, each in whole clusters.
    std::uint64_t room() const { return room_; }

    void run() {
        Stream& walk = reader_ ? static_cast<Stream&>(*reader_) : archive_;
        for (int index = 1; walk.position() < walk.size(); ++index) {
            const std::string where = "record " + std::to_string(index);
            BackupRecordHeader header;
            try {
                header = readBackupRecordHeader(walk);
            } catch (const Error& e) {
                failAfterEarlierRecords(where + ": " + e.message());
            }
            const std::string named = where + " (" + header.name + ")";
            Pending record{named, nullptr, walk.position(), header.compressedSize};
            try {
                rules_.check(header);
                if (header.compressedSize > 0) {
                    record.data = buffers_.lend();
                    if (reader_)
                        skipRecordData(*reader_, header.compressedSize);
                    else
                        readBackupRecordData(archive_, header.compressedSize, *record.data);
                }
            } catch (const Error& e) {
                failAfterEarlierRecords(named + ": " + e.message());
            }
            if (record.data) decodeOnAWorker(std::move(record));
            if (progress_.read) progress_.read(walk.position(), walk.size());
        }
        while (!pending_.empty()) takeOldest();
        if (reader_) archive_.seek(reader_->position());
    }

private:
    struct Decoded {
        std::optional<std::string> error;
        std::int64_t length = 0;
    };
    struct Pending {
        std::string where;
        std::unique_ptr<MemoryStream> data;   // read by a worker until its result is taken
        std::int64_t offset;                  // of the data in the archive
        std::uint32_t size;
    };

    // The worker reads the data; a count past the archive's end fails here, as a read would.
    static void skipRecordData(OffsetReader& walk, std::uint32_t size) {
        if (size > walk.remaining()) {
            walk.seek(walk.size());
            throw Error(kStreamReadError);
        }
        walk.seek(walk.position() + size);
    }

    void decodeOnAWorker(Pending record) {
        // The compressed data held stays within the budget; a record larger than that is
        // decoded alone.
        while (!pending_.empty() && (held_ + record.size > budget_ || pending_.size() >= ahead_)) takeOldest();
        held_ += record.size;
        MemoryStream* data = record.data.get();
        const Stream* archive = reader_ ? &archive_ : nullptr;   // the data is still to be read
        const std::int64_t offset = record.offset;
        const std::uint32_t size = record.size;
        pending_.push_back(std::move(record));
        // What is wrong with the data comes back as a text: the error stays on the worker.
        work_.submit([data, archive, offset, size, &sinks = sinks_, &stopping = work_.stopping()]() -> Decoded {
            std::unique_ptr<DiscardStream> sink = sinks.lend();
            try {
                if (archive) readBackupRecordDataAt(*archive, offset, size, *data);
                StoppableSource stoppable(*data, stopping);
                sink->reset();
                inflateWholeStream(stoppable, *sink);
            } catch (const Error& e) {
                return {e.message(), 0};
            }
            const std::int64_t length = sink->size();
            sinks.giveBack(std::move(sink));
            return {std::nullopt, length};
        });
    }

    void takeOldest() {
        Pending oldest = std::move(pending_.front());
        pending_.pop_front();
        held_ -= oldest.size;
        // The wait ends as the worker does, and lets the caller's window run every so often.
        if (progress_.waiting)
            while (!work_.waitFrontReady(kMessageWait)) progress_.waiting();
        const Decoded decoded = work_.take();
        if (decoded.error) throw Error(oldest.where + ": " + *decoded.error);
        const std::uint64_t length = static_cast<std::uint64_t>(decoded.length);
        room_ += (length + cluster_ - 1) / cluster_ * cluster_;
        buffers_.giveBack(std::move(oldest.data));
    }

    [[noreturn]] void failAfterEarlierRecords(const std::string& error) {
        while (!pending_.empty()) takeOldest();
        throw Error(error);
    }

    Stream& archive_;
    const CheckProgress& progress_;
    std::uint64_t cluster_;
    std::uint64_t room_ = 0;
    std::optional<OffsetReader> reader_;   // the walk, when the workers read the data
    NameRules rules_;
    std::int64_t budget_;
    std::size_t ahead_;
    std::int64_t held_ = 0;
    BufferShelf buffers_;
    Shelf<DiscardStream> sinks_;
    // The records' data is held here until its result is taken: the workers, declared last,
    // are joined before it goes, on every path out of the check.
    std::deque<Pending> pending_;
    OrderedWork<Decoded> work_;
};

} // namespace

std::uint64_t checkBackupArchive(Stream& archive, const std::string& folder, const WorkLimits& limits,
                                 const CheckProgress& progress, std::uint64_t clusterSize) {
    try {
        RecordCheck check(archive, folder, limits, progress, clusterSize);
        check.run();
        return check.room();
    } catch (const Error& e) {
        throw Error(kCannotRestore + e.message());
    }
}

} // namespace vantrim
