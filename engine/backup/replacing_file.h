#pragma once
// A file written beside its final name and put in place only when it is complete, so that a
// failed write never destroys the file it was meant to replace.
#include <memory>
#include <string>

#include "formats/file_stream.h"

namespace vantrim {

// The file-system steps that put a complete file in place, each reporting as the system does
// (false, with the system's last error set). Tests watch them and make them fail.
class ReplaceSteps {
public:
    virtual ~ReplaceSteps() = default;
    // Writes the file's data from the system's buffers to the disk.
    virtual bool flush(FileStream& file);
    // Moves the file over the final name, replacing any file there, and returns only once the
    // move is on the disk.
    virtual bool move(const std::string& from, const std::string& to);
};

// The steps as the system does them.
ReplaceSteps& systemReplaceSteps();

class ReplacingFile {
public:
    // Creates the new file beside the final one (the final name + ".new").
    explicit ReplacingFile(std::string finalPath, ReplaceSteps& steps = systemReplaceSteps());
    // Without a commit, the partial new file is deleted and the old file is left as it was.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    Stream& stream() { return *file_; }
    // Writes what the file holds so far to the disk, so that the commit's flush finds less
    // left to write. A failure here is not reported: the commit's flush decides.
    void flushSoFar();
    // Flushes the new file to the disk, closes it and moves it over the final name, replacing
    // any file there: after a power cut the final name holds the old file or the whole new one.
    // Raises "Cannot write file "<new>" to the disk. <system text>" when the flush fails and
    // "Cannot replace "<final>" by "<new>". <system text>" when the move fails; the new file is
    // then deleted when the replacing file goes.
    void commit();

private:
    std::string finalPath_;
    std::string newPath_;
    ReplaceSteps& steps_;
    std::unique_ptr<FileStream> file_;
    bool committed_ = false;
};

} // namespace vantrim
