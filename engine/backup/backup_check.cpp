#include "engine/backup/backup_check.h"

#include "formats/path_safety.h"
#include "formats/backup_archive.h"
#include "formats/discard_stream.h"
#include "formats/error.h"

namespace vantrim {
namespace {

constexpr const char* kCannotRestore = "The backup archive cannot be restored: ";

class CheckingSink final : public BackupRecordSink {
public:
    explicit CheckingSink(const std::string& folder)
        : folder_(folder), base_(!folder.empty() && folder.back() == '\\' ? folder : folder + "\\") {}

    Stream& begin(const BackupRecordHeader& header) override {
        if (header.name.size() <= base_.size() || header.name.compare(0, base_.size(), base_) != 0)
            throw Error("the name is not below the folder \"" + folder_ + "\"");
        if (const auto reason = unsafePathReason(std::string_view(header.name).substr(base_.size())))
            throw Error("the name leads outside the folder \"" + folder_ + "\" (" + *reason + ")");
        return discard_;
    }

private:
    std::string folder_;
    std::string base_;
    DiscardStream discard_;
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
