#pragma once
// A folder to back up or restore in a temporary folder, the backup archive of its folder-box
// text in the root of drive C (removed afterwards), and small helpers to make and read files.
#include <windows.h>

#include <filesystem>

#include "engine/tests/install_fixture.h"
#include "formats/archive_name.h"
#include "formats/backup_archive.h"
#include "formats/file_stamp.h"
#include "formats/file_stream.h"

namespace vantrim::testing {

class BackupFixture : public InstallFixture {
protected:
    BackupFixture() {
        host.folder = folder();
        removeArchive();
    }
    ~BackupFixture() override { removeArchive(); }

    std::string folder() const { return dir / "Product"; }
    std::string archivePath() const { return archivePathFor(host.folder); }
    void removeArchive() const {
        DeleteFileA(archivePath().c_str());
        DeleteFileA((archivePath() + ".new").c_str());
    }

    // A file below the folder, with its folders, content and stamp.
    std::string make(const std::string& relative, const std::string& content, DWORD attributes = 0) const {
        const std::string path = folder() + "\\" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        TempFolder::writeFile(path, content);
        EXPECT_EQ(setFileStamp(path, kStamp), 0);
        if (attributes) SetFileAttributesA(path.c_str(), attributes);
        return path;
    }

    BackupArchive readArchive() const {
        FileStream file(archivePath(), OpenMode::Read);
        return readBackupArchive(file);
    }
    void writeArchive(const BackupArchive& archive) const {
        MemoryStream bytes;
        writeBackupArchive(bytes, archive);
        saveStreamToFile(bytes, archivePath());
    }
    void writeArchiveBytes(const std::string& bytes) const {
        MemoryStream stream(bytes);
        saveStreamToFile(stream, archivePath());
    }
    std::string archiveBytes() const { return TempFolder::read(archivePath()); }
};

inline std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

} // namespace vantrim::testing
