#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "formats/error.h"
#include "formats/fields.h"
#include "formats/file_stream.h"
#include "formats/tests/temp_folder.h"

namespace vantrim {
namespace {

using testing::TempFolder;

// The system's own text for an error code, as the messages carry it: without the line break
// and the full stop that end it.
std::string systemText(DWORD code) {
    char buffer[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                             sizeof buffer, nullptr);
    while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == '.')) --n;
    return std::string(buffer, n);
}

std::string openError(const std::string& path, OpenMode mode) {
    try {
        FileStream f(path, mode);
    } catch (const Error& e) {
        return e.message();
    }
    return "(no error)";
}

TEST(FileStream, OpenErrorsNameTheFullPathAndTheSystemText) {
    TempFolder dir;
    SetCurrentDirectoryA(dir.path().c_str());
    EXPECT_EQ(openError("missing.vtz", OpenMode::Read),
              "Cannot open file \"" + dir / "missing.vtz" + "\". " + systemText(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(openError("missing.vtz", OpenMode::Update),
              "Cannot open file \"" + dir / "missing.vtz" + "\". " + systemText(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(openError("no\\such\\folder\\x.bin", OpenMode::Create),
              "Cannot create file \"" + dir / "no\\such\\folder\\x.bin" +
                  "\". " + systemText(ERROR_PATH_NOT_FOUND));
    SetCurrentDirectoryA("C:\\");
}

// A read that the system refuses is no end of the file: it fails with the file's full path and
// the system's reason (here a handle without read access; a drive or share gone mid-read in
// the field), and keeps the system's code for the remedy that the install log gives. The end
// of the file still reads as 0 bytes.
TEST(FileStream, AReadThatTheSystemRefusesFailsWithItsReason) {
    TempFolder dir;
    const std::string path = dir / "data.bin";
    TempFolder::writeFile(path, "data");
    const HANDLE writeOnly = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writeOnly, INVALID_HANDLE_VALUE);
    FileStream file(reinterpret_cast<std::intptr_t>(writeOnly), path);
    char buffer[4];
    const std::string start = "Cannot read file \"" + path + "\". ";
    for (const bool atOffset : {false, true}) {
        SCOPED_TRACE(atOffset);
        try {
            if (atOffset) file.readAt(0, buffer, sizeof buffer);
            else file.read(buffer, sizeof buffer);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message().rfind(start, 0), 0u) << e.message();
            EXPECT_GT(e.message().size(), start.size());
            EXPECT_EQ(e.systemCode(), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
        }
    }
    FileStream readable(path, OpenMode::Read);
    readable.seek(4);
    EXPECT_EQ(readable.read(buffer, sizeof buffer), 0u);
}

TEST(FileStream, ModesAndTheirSharing) {
    TempFolder dir;
    const std::string path = dir.write("f.bin", "0123456789");
    {
        FileStream update(path, OpenMode::Update);
        EXPECT_EQ(update.size(), 10);   // not truncated
        FileStream reader(path, OpenMode::Read);   // read and update share with each other
        FileStream second(path, OpenMode::Update);
        update.seek(2);
        update.writeExact("ab", 2);
        char c[4];
        reader.readExact(c, 4);
        EXPECT_EQ(std::string(c, 4), "01ab");
        // Create grants no sharing, and needs the others to share writing and deleting.
        EXPECT_NE(openError(path, OpenMode::Create), "(no error)");
    }
    {
        FileStream create(path, OpenMode::Create);
        EXPECT_EQ(create.size(), 0);   // truncated
        EXPECT_TRUE(create.replaced());
        EXPECT_EQ(openError(path, OpenMode::Read),
                  "Cannot open file \"" + path + "\". " + systemText(ERROR_SHARING_VIOLATION));
        create.writeExact("new", 3);
    }
    EXPECT_EQ(TempFolder::read(path), "new");
    {
        FileStream fresh(dir / "made.bin", OpenMode::Create);
        EXPECT_FALSE(fresh.replaced());
    }
    EXPECT_EQ(openError(dir / "fresh.bin", OpenMode::Read).rfind("Cannot open file", 0), 0u);
}

TEST(FileStream, ReadModeCannotWriteAndSkipsPastTheEnd) {
    TempFolder dir;
    const std::string path = dir.write("f.bin", "abcd");
    FileStream reader(path, OpenMode::Read);
    try {
        reader.writeExact("x", 1);
        ADD_FAILURE() << "a write in read mode succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Stream write error");
    }
    skipBytes(reader, 10);
    EXPECT_EQ(reader.position(), 10);
    EXPECT_THROW(readU32(reader), Error);
}

TEST(FileStream, SaveStreamToFileWritesFromTheFirstByte) {
    TempFolder dir;
    MemoryStream data(std::string_view("saved whole"));
    data.seek(6);
    saveStreamToFile(data, dir / "out.bin");
    EXPECT_EQ(TempFolder::read(dir / "out.bin"), "saved whole");
    MemoryStream empty;
    dir.write("was-full.bin", "old content");
    saveStreamToFile(empty, dir / "was-full.bin");
    EXPECT_EQ(TempFolder::read(dir / "was-full.bin"), "");
}

// Reads at offsets from several threads at once, each getting the bytes of its own offsets,
// while the file's own position is anywhere.
TEST(FileStream, ReadsAtOffsetsFromSeveralThreads) {
    TempFolder dir;
    std::string data(1 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 5);
    const std::string path = dir.write("f.bin", data);
    FileStream file(path, OpenMode::Read);
    EXPECT_TRUE(file.readsAt());
    std::string tail(10, '\0');
    EXPECT_EQ(file.readAt(static_cast<std::int64_t>(data.size()) - 4, tail.data(), tail.size()), 4u);
    EXPECT_EQ(tail.substr(0, 4), data.substr(data.size() - 4));
    EXPECT_EQ(file.readAt(static_cast<std::int64_t>(data.size()), tail.data(), tail.size()), 0u);
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            std::string piece(4096 + t, '\0');
            for (int round = 0; round < 200; ++round) {
                const std::int64_t offset = (round * 4099 + t * 65537) % (static_cast<std::int64_t>(data.size()) - 8192);
                if (file.readAt(offset, piece.data(), piece.size()) != piece.size() ||
                    piece != data.substr(static_cast<std::size_t>(offset), piece.size()))
                    ++wrong;
            }
        });
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace vantrim
