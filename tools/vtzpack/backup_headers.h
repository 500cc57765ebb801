#pragma once
// A record walk that keeps every record's header and drops its content: the first walk of
// extract-backup, which plans every file before anything is written.
#include <vector>

#include "formats/backup_archive.h"
#include "formats/discard_stream.h"

namespace vantrim::vtzpack {

class HeaderSink final : public BackupRecordSink {
public:
    Stream& begin(const BackupRecordHeader& header) override {
        headers.push_back(header);
        return discard_;
    }
    std::vector<BackupRecordHeader> headers;

private:
    DiscardStream discard_;
};

} // namespace vantrim::vtzpack
