#include "tools/vtzpack/extract.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "formats/backup_archive.h"
#include "formats/discard_stream.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/file_stream.h"
#include "formats/package.h"
#include "formats/stamp.h"
#include "tools/vtzpack/backup_headers.h"
#include "tools/vtzpack/counting_stream.h"
#include "tools/vtzpack/extract_plan.h"
#include "tools/vtzpack/output_folder.h"

namespace vantrim::vtzpack {
namespace {

// Everything that can be known before writing: the names among themselves, then against the
// disk.
void requireWritable(const std::vector<PlannedFile>& files, const OutputFolder& output, bool force) {
    requireDistinctTargets(files, OutputFolder::caseInsensitive(), force);
    for (const PlannedFile& file : files)
        if (const auto obstacle = output.obstacle(file.parts))
            throw Error(file.label + ": " + *obstacle + "; nothing was written");
}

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
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(stamp));
    return file.path() + " (the stamp " + hex + " is no valid date; the file keeps the time of writing)";
}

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
    WritingSink(const std::vector<PlannedFile>& files, OutputFolder& output, const WrittenLine& written)
        : files_(files), output_(output), written_(written) {}

    Stream& begin(const BackupRecordHeader&) override {
        current_ = next_ < files_.size() && files_[next_].index == index_ ? &files_[next_++] : nullptr;
        ++index_;
        if (!current_) return discard_;
        pending_ = output_.begin(current_->parts);
        return pending_->content();
    }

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


CountingStream::Told readingProgress(const Progress& progress) {
    if (!progress) return {};
    return [&progress](std::int64_t position, std::int64_t size) {
        progress({0, 0, static_cast<std::uint64_t>(position), static_cast<std::uint64_t>(size)});
    };
}

} // namespace

void extractPackage(const std::string& packagePath, const ExtractOptions& options, const WrittenLine& written) {
    Package package;
    {
        FileStream file(packagePath, OpenMode::Read);
        CountingStream counted(file, readingProgress(options.progress));
        package = readPackage(counted);
    }
    Selection selection(options.patterns);
    const std::vector<PlannedFile> files = planPackage(package, selection);
    OutputFolder output(options.folder, options.force);
    requireWritable(files, output, options.force);
    output.create();
    WorkCount count{0, files.size(), 0, 0};
    for (const PlannedFile& file : files) count.totalBytes += package.entries[file.index].data.size();
    for (const PlannedFile& file : files) {
        const PackageEntry& entry = package.entries[file.index];
        const std::unique_ptr<PendingFile> pending = naming(file, [&] {
            auto pending = output.begin(file.parts);
            pending->content().writeExact(entry.data.data(), entry.data.size());
            pending->finish(validStamp(entry.stamp));
            return pending;
        });
        written(writtenLine(*pending, entry.stamp));
        ++count.files;
        count.bytes += entry.data.size();
        if (options.progress) options.progress(count);
    }
}

void extractBackup(const std::string& archivePath, const ExtractOptions& options, const WrittenLine& written) {
    FileStream archive(archivePath, OpenMode::Read);
    std::string folder;
    try {
        folder = readString(archive);
    } catch (const Error& e) {
        throw Error("folder field: " + e.message());
    }
    const std::int64_t firstRecord = archive.position();
    HeaderSink headers;
    walkBackupRecords(archive, headers);

    Selection selection(options.patterns);
    const std::vector<PlannedFile> files = planBackup(folder, headers.headers, selection);
    OutputFolder output(options.folder, options.force);
    requireWritable(files, output, options.force);
    output.create();
    archive.seek(firstRecord);
    WritingSink sink(files, output, written);
    CountingStream counted(archive, readingProgress(options.progress));
    walkBackupRecords(counted, sink);
}

} // namespace vantrim::vtzpack
