// Reads fuzzed bytes as a backup archive the ways the programs do: the check that the restore
// runs before it erases anything (folder field first, then every record), a walk of the
// records that keeps nothing, list-backup's reading with both of its listings, and the plan
// of extract-backup (which files it would write, decided from the names alone). Any input
// must end in a result or in the one error type that names where the archive broke: never a
// crash or a hang. The check, the walk and the plan keep no content, so they must also hold
// no more memory than the input justifies.
#include <cstddef>
#include <cstdint>

#include "engine/backup/backup_check.h"
#include "formats/backup_archive.h"
#include "formats/discard_stream.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "fuzz/fuzz_checks.h"
#include "tools/vtzpack/backup_listing.h"
#include "tools/vtzpack/extract_plan.h"
#include "tools/vtzpack/planning_sink.h"

using namespace vantrim;
using namespace vantrim::fuzz;

namespace {

class DiscardingSink final : public BackupRecordSink {
public:
    Stream& begin(const BackupRecordHeader&) override {
        discard_.reset();
        return discard_;
    }
    void end(const BackupRecordHeader&, std::int64_t restoredSize) override {
        require(restoredSize == discard_.size(), "the walk reported a restored size other than what it wrote");
    }

private:
    DiscardStream discard_;
};

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

void checkAsTheRestoreDoes(MemoryStream& archive) {
    archive.seek(0);
    std::string folder;
    try {
        folder = readString(archive);
    } catch (const Error&) {
        return;   // the restore fails there before it checks anything
    }
    try {
        // One worker: its decoder and scratch buffer fit the fixed margin, as the one walk's did.
        checkBackupArchive(archive, folder, {.threads = 1});
        require(archive.position() == archive.size(), "a passed check left the archive before its end");
    } catch (const Error& e) {
        require(startsWith(e.message(), "The backup archive cannot be restored: record "),
                "the check failed without naming the record: " + e.message());
    }
}

void walkKeepingNothing(MemoryStream& archive) {
    archive.seek(0);
    try {
        readString(archive);
        DiscardingSink sink;
        walkBackupRecords(archive, sink);
    } catch (const Error& e) {
        require(startsWith(e.message(), "record ") || e.message() == kStreamReadError,
                "the walk failed without naming the record: " + e.message());
    }
}

void listAsListBackupDoes(MemoryStream& archive) {
    archive.seek(0);
    try {
        const BackupArchive read = readBackupArchive(archive);
        vtzpack::backupListingTable(read);
        vtzpack::backupListingJson(read);
    } catch (const Error& e) {
        require(startsWith(e.message(), "folder field: ") || startsWith(e.message(), "record "),
                "list-backup failed without naming where: " + e.message());
    }
}

void planAsExtractDoes(MemoryStream& archive) {
    archive.seek(0);
    try {
        const std::string folder = readString(archive);
        vtzpack::Selection everything({});
        vtzpack::BackupPlanner planner(folder, everything);
        vtzpack::PlanningSink sink(planner);
        walkBackupRecords(archive, sink);
        const std::vector<vtzpack::PlannedFile> files = planner.finish();
        vtzpack::requireDistinctTargets(files, true, false);
        vtzpack::requireDistinctTargets(files, false, true);
    } catch (const Error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryStream archive(std::span<const std::uint8_t>(data, size));
    requireBoundedMemory(PeakMemory::of([&] { checkAsTheRestoreDoes(archive); }), size, "the check");
    requireBoundedMemory(PeakMemory::of([&] { walkKeepingNothing(archive); }), size, "the walk");
    requireBoundedMemory(PeakMemory::of([&] { planAsExtractDoes(archive); }), size, "the extract plan");
    listAsListBackupDoes(archive);
    return 0;
}
