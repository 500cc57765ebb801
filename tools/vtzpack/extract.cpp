/*
 * Extracts the selected entries of a package or records of a backup archive in two passes. The
 * first pass reads the whole input and builds a plan of files with PackagePlanner or
 * BackupPlanner; requireWritable then checks the plan among itself and against the disk, and only
 * after that is the output folder created. The second pass reads the input again from its start,
 * writes each planned file in plan order through OutputFolder's pending files, and skips the rest.
 * Each written file is reported through WrittenLine, and a stamp that is no valid date is left off
 * the file and noted in its line.
 */
#include "tools/vtzpack/extract.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "formats/backup_archive.h"
#include "formats/discard_stream.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/file_stream.h"
#include "formats/inflate_stream.h"
#include "formats/package.h"
#include "formats/stamp.h"
#include "tools/vtzpack/counting_stream.h"
#include "tools/vtzpack/extract_plan.h"
#include "tools/vtzpack/output_folder.h"
#include "tools/vtzpack/planning_sink.h"

namespace vantrim::vtzpack {
namespace {

// Everything that can be known before writing: the names among themselves, then against the
// disk.
void requireWritable(const std::vector<PlannedFile>& files, const OutputFolder& output, bool force) {
    // Whether two names are the same place follows OutputFolder's case rule, so "A.txt" and
    // "a.txt" clash where it compares names without case.
    requireDistinctTargets(files, OutputFolder::caseInsensitive(), force);
    for (const PlannedFile& file : files)
        if (const auto obstacle = output.obstacle(file.parts))
            throw Error(file.label + ": " + *obstacle + "; nothing was written");
}

// checkedStampFields throws for a stamp that is no valid date; returning nothing then lets finish
// keep the time of writing.
std::optional<std::uint32_t> validStamp(std::uint32_t stamp) {
    try {
        checkedStampFields(stamp);
        return stamp;
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::string writtenLine(const PendingFile& file, std::uint32_t stamp) {
    if (validStamp(stamp)) return file.path();
    char hex[16];
    // "0x" plus eight hex digits plus the terminating zero take 11 of the 16 bytes, giving for
    // example "0x0000001F".
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(stamp));
    return file.path() + " (the stamp " + hex + " is no valid date; the file keeps the time of writing)";
}

// Prefixes the planned file's label to any Error the step throws; other exceptions pass unchanged,
// and the return type is whatever the step returns.
template <typename Step>
auto naming(const PlannedFile& file, Step step) {
    try {
        return step();
    } catch (const Error& e) {
        throw Error(file.label + ": " + e.message());
    }
}

// The second walk over the records: the selected ones into their files, the others nowhere.
// The walk names the record in its errors.
class WritingSink final : public BackupRecordSink {
public:
    // Needs files in ascending record index, which is how BackupPlanner adds them; index_ counts
    // records seen and next_ is the next planned file still to meet.
    WritingSink(const std::vector<PlannedFile>& files, OutputFolder& output, const WrittenLine& written)
        : files_(files), output_(output), written_(written) {}

    Stream& begin(const BackupRecordHeader&) override {
        // With planned indexes 1 and 3, record 0 goes to discard_, record 1 to its file (next_
        // becomes 1), record 2 to discard_, and record 3 to its file.
        current_ = next_ < files_.size() && files_[next_].index == index_ ? &files_[next_++] : nullptr;
        ++index_;
        if (!current_) return discard_;
        pending_ = output_.begin(current_->parts);
        return pending_->content();
    }

    // The header passed here supplies the stamp; resetting pending_ finishes this file before the
    // next begin opens another.
    void end(const BackupRecordHeader& header, std::int64_t) override {
        if (!current_) return;
        pending_->finish(validStamp(header.stamp));
        written_(writtenLine(*pending_, header.stamp));
        pending_.reset();
    }

private:
    const std::vector<PlannedFile>& files_;
    OutputFolder& output_;
    const WrittenLine& written_;
    std::size_t index_ = 0, next_ = 0;
    const PlannedFile* current_ = nullptr;
    std::unique_ptr<PendingFile> pending_;
    DiscardStream discard_;
};


// The returned callback holds progress by reference, so it must not outlive the options it came
// from; it sends the read position and the stream's size in the last two fields, with the first
// two zero.
CountingStream::Told readingProgress(const Progress& progress) {
    if (!progress) return {};
    return [&progress](std::int64_t position, std::int64_t size) {
        progress({0, 0, static_cast<std::uint64_t>(position), static_cast<std::uint64_t>(size)});
    };
}

} // namespace

void extractPackage(const std::string& packagePath, const ExtractOptions& options, const WrittenLine& written) {
    FileStream file(packagePath, OpenMode::Read);
    // The first reading checks the whole package and plans the selected entries, keeping their
    // names only; the second decodes it again and writes each entry's data as it comes.
    Selection selection(options.patterns);
    std::optional<PackagePlanner> planner;
    {
        // The counting stream lives only for this block, so reading progress is reported during
        // the first pass and stops before the seek below.
        CountingStream counted(file, readingProgress(options.progress));
        std::size_t index = 0;
        // The planner is created when the cabinet header gives the entry count, and each entry is
        // then added with its index from 0.
        walkPackage(counted, {.onHeader = [&](const CabinetHeader& header) { planner.emplace(selection, header.entryCount); },
                              .onEntry = [&](const EntryHeader& entry, Stream&) { planner->add(index++, entry); }});
    }
    const std::vector<PlannedFile> files = planner->finish();
    OutputFolder output(options.folder, options.force);
    // All refusals are thrown before the output folder is created, so a refused plan leaves the
    // disk as it was.
    requireWritable(files, output, options.force);
    output.create();
    // The second field is the number of planned files and totalBytes their summed sizes, so
    // progress can be shown against the whole.
    WorkCount count{0, files.size(), 0, 0};
    for (const PlannedFile& file : files) count.totalBytes += file.size;

    // The second pass starts again at the package's first byte and decodes the head and the
    // cabinet header once more, to reach the entries.
    file.seek(0);
    skipPackageHead(file);
    InflateStream cabinet(file);
    readCabinetHeader(cabinet);
    std::size_t index = 0;
    for (const PlannedFile& planned : files) {
        // Entries that are not in the plan are passed over by reading their headers and skipping
        // their bytes: with planned indexes 0 and 2, entry 1 is skipped before entry 2 is written.
        for (; index < planned.index; ++index) {
            const EntryHeader skipped = readEntryHeader(cabinet);
            skipBytes(cabinet, skipped.size);
        }
        const std::unique_ptr<PendingFile> pending = naming(planned, [&] {
            const EntryHeader entry = readEntryHeader(cabinet);
            ++index;
            // The names were checked in the first reading: a package that changed since is not written from.
            if (entry.size != planned.size || relativePath(entryPath(entry.folder, entry.name)).parts != planned.parts)
                throw Error("the package changed while it was read; extract it again");
            auto pending = output.begin(planned.parts);
            // A zero-size entry copies nothing, yet still gets its file and its stamp.
            if (entry.size > 0) copyRawBytes(pending->content(), cabinet, entry.size);
            pending->finish(validStamp(entry.stamp));
            return pending;
        });
        // The line is reported only after the file is finished, and progress counts the file and
        // its planned size right after.
        written(writtenLine(*pending, planned.stamp));
        ++count.files;
        count.bytes += planned.size;
        if (options.progress) options.progress(count);
    }
}

// The archive starts with its folder field, then its records; the position of the first record is
// kept so the second walk can start there again.
void extractBackup(const std::string& archivePath, const ExtractOptions& options, const WrittenLine& written) {
    FileStream archive(archivePath, OpenMode::Read);
    std::string folder;
    try {
        folder = readString(archive);
    } catch (const Error& e) {
        throw Error("folder field: " + e.message());
    }
    const std::int64_t firstRecord = archive.position();
    Selection selection(options.patterns);
    BackupPlanner planner(folder, selection);
    PlanningSink planning(planner);
    // The planning walk reads every record without progress, and only the writing walk below is
    // counted.
    walkBackupRecords(archive, planning);
    const std::vector<PlannedFile> files = planner.finish();
    OutputFolder output(options.folder, options.force);
    requireWritable(files, output, options.force);
    output.create();
    archive.seek(firstRecord);
    WritingSink sink(files, output, written);
    CountingStream counted(archive, readingProgress(options.progress));
    walkBackupRecords(counted, sink);
}

} // namespace vantrim::vtzpack
