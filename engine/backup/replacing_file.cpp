#include "engine/backup/replacing_file.h"

#include <windows.h>

#include "formats/error.h"
#include "formats/win32/system_error.h"

namespace vantrim {
namespace {
constexpr const char* kNewSuffix = ".new";
}

ReplacingFile::ReplacingFile(std::string finalPath)
    : finalPath_(std::move(finalPath)), newPath_(finalPath_ + kNewSuffix),
      file_(std::make_unique<FileStream>(newPath_, OpenMode::Create)) {}

ReplacingFile::~ReplacingFile() {
    if (committed_) return;
    file_.reset();
    DeleteFileA(newPath_.c_str());
}

void ReplacingFile::commit() {
    file_.reset();
    if (!MoveFileExA(newPath_.c_str(), finalPath_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw Error("Cannot replace \"" + finalPath_ + "\" by \"" + newPath_ + "\". " +
                    win32::systemErrorText(GetLastError()));
    committed_ = true;
}

} // namespace vantrim
