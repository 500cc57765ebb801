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

    // Folders made below the folder through the wide functions' long-path form, down to a file
    // 375 characters deep; returns the first folder past 247 characters, which the 8-bit and
    // the plain wide functions cannot list. Removed by the fixture, deepest first: the
    // temporary folder's clean-up does not reach there.
    std::string makeDeepChain() {
        const auto longForm = [](const std::string& path) { return L"\\\\?\\" + std::filesystem::path(path).wstring(); };
        std::string path = folder();
        std::string tooLong;
        while (path.size() + 41 < 360) {
            path += "\\" + std::string(40, 'd');
            EXPECT_TRUE(CreateDirectoryW(longForm(path).c_str(), nullptr)) << GetLastError();
            deepChain_.paths.push_back(longForm(path));
            if (tooLong.empty() && path.size() > 247) tooLong = path;
        }
        path += "\\" + std::string(375 - path.size() - 1, 'f');
        EXPECT_EQ(path.size(), 375u);
        const HANDLE deep = CreateFileW(longForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(deep, INVALID_HANDLE_VALUE) << GetLastError();
        deepChain_.paths.push_back(longForm(path));
        CloseHandle(deep);
        return tooLong;
    }

private:
    struct DeepChain {
        std::vector<std::wstring> paths;
        ~DeepChain() {
            for (auto p = paths.rbegin(); p != paths.rend(); ++p)
                if (!DeleteFileW(p->c_str())) RemoveDirectoryW(p->c_str());
        }
    } deepChain_;
};

inline std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

} // namespace vantrim::testing
