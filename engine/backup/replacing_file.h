#pragma once
// A file written beside its final name and put in place only when it is complete, so that a
// failed write never destroys the file it was meant to replace.
#include <memory>
#include <string>

#include "formats/file_stream.h"

namespace vantrim {

class ReplacingFile {
public:
    // Creates the new file beside the final one (the final name + ".new").
    explicit ReplacingFile(std::string finalPath);
    // Without a commit, the partial new file is deleted and the old file is left as it was.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    Stream& stream() { return *file_; }
    // Closes the new file and moves it over the final name, replacing any file there. Raises
    // "Cannot replace "<final>" by "<new>". <system text>" when the move fails.
    void commit();

private:
    std::string finalPath_;
    std::string newPath_;
    std::unique_ptr<FileStream> file_;
    bool committed_ = false;
};

} // namespace vantrim
