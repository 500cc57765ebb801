#pragma once
// A record walk that plans each record as it passes and drops its content: the first walk of
// extract-backup, which plans every file before anything is written, keeping the selected
// files only.
#include "formats/backup_archive.h"
#include "formats/discard_stream.h"
#include "tools/vtzpack/extract_plan.h"

namespace vantrim::vtzpack {

class PlanningSink final : public BackupRecordSink {
public:
    explicit PlanningSink(BackupPlanner& planner) : planner_(planner) {}
    Stream& begin(const BackupRecordHeader& header) override {
        planner_.add(header);
        return discard_;
    }

private:
    BackupPlanner& planner_;
    DiscardStream discard_;
};

} // namespace vantrim::vtzpack
