/*
 * Tests, on Windows, the file stamps built by joinStamp from year, month, day, hour, minute and
 * second. They set a stamp on a path, read it back by path or from an open stream, and turn it
 * into text. Times are also set directly with Win32 calls in local time, so results do not depend
 * on the code under test. A missing, locked or out-of-range file is expected to give 0 or
 * 0xFFFFFFFF rather than throwing.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "formats/error.h"
#include "formats/file_stamp.h"
#include "formats/file_stream.h"
#include "formats/tests/temp_folder.h"

namespace vantrim {
namespace {

using testing::TempFolder;

// The hour, minute and second default to 0, so stampOf(2021, 3, 7) is midnight of that day.
std::uint32_t stampOf(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return joinStamp({y, mo, d, h, mi, s});
}

// Sets the last-write time from a local SYSTEMTIME, bypassing the code under test.
void setLocalWriteTime(const std::string& path, WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s) {
    SYSTEMTIME st{};
    st.wYear = y; st.wMonth = mo; st.wDay = d; st.wHour = h; st.wMinute = mi; st.wSecond = s;
    // The local time is converted to UTC, which is what SetFileTime stores, so a stamp read back
    // shows the same wall-clock values given here.
    FILETIME local, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    // Null creation and access pointers leave those two times unchanged, so only the write time is
    // set.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(f, nullptr, nullptr, &utc));
    CloseHandle(f);
}

FILETIME writeTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

bool sameTime(FILETIME a, FILETIME b) { return CompareFileTime(&a, &b) == 0; }

// 13:02:04 has even seconds, so it reads back unchanged from the path, from peekFileStamp on the
// path and from peekFileStamp on an open stream.
TEST(FileStamp, SetThenGetAndPeekRoundTrip) {
    TempFolder dir;
    const std::string path = dir.write("a.txt", "x");
    const std::uint32_t stamp = stampOf(2021, 3, 7, 13, 2, 4);
    EXPECT_EQ(setFileStamp(path, stamp), 0);
    EXPECT_EQ(getFileStamp(path), stamp);
    EXPECT_EQ(peekFileStamp(path), stamp);
    FileStream open(path, OpenMode::Read);
    EXPECT_EQ(peekFileStamp(open), stamp);
}

TEST(FileStamp, SetLeavesTheLastAccessTime) {
    TempFolder dir;
    const std::string path = dir.write("a.txt", "x");
    // The access time is first given a fixed value, so keeping it is a real check rather than a
    // match of two recent times.
    FILETIME access{};
    access.dwHighDateTime = 0x01D00000;   // a day in 2014
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(f, nullptr, &access, nullptr));
    CloseHandle(f);
    WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &before);
    ASSERT_EQ(setFileStamp(path, stampOf(1999, 12, 31, 23, 59, 58)), 0);
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &after);
    EXPECT_TRUE(sameTime(before.ftLastAccessTime, after.ftLastAccessTime));
    EXPECT_FALSE(sameTime(before.ftLastWriteTime, after.ftLastWriteTime));
}

// A missing file gives 0, the same as success, and no file appears.
TEST(FileStamp, SetOnAMissingFileReturnsZeroAndCreatesNothing) {
    TempFolder dir;
    EXPECT_EQ(setFileStamp(dir / "missing.txt", stampOf(2020, 1, 1)), 0);
    EXPECT_EQ(GetFileAttributesA((dir / "missing.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(FileStamp, SetWithAnInvalidStampFailsAndLeavesTheTime) {
    TempFolder dir;
    const std::string path = dir.write("a.txt", "x");
    const FILETIME before = writeTime(path);
    // 0xFFFFFFFF is refused with a nonzero result, and the write time stays as it was.
    EXPECT_NE(setFileStamp(path, 0xFFFFFFFF), 0);
    EXPECT_TRUE(sameTime(writeTime(path), before));
}

// A file that another program holds open without sharing cannot be opened at all.
TEST(FileStamp, FileThatCannotBeOpened) {
    TempFolder dir;
    const std::string path = dir.write("held.txt", "x");
    setLocalWriteTime(path, 2010, 6, 15, 8, 30, 0);
    // Share mode 0 locks everyone else out while this handle is open.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Here getFileStamp gives 0, peekFileStamp gives 0xFFFFFFFF, and setFileStamp still reports 0.
    EXPECT_EQ(getFileStamp(path), 0u);
    EXPECT_EQ(peekFileStamp(path), 0xFFFFFFFFu);
    EXPECT_EQ(setFileStamp(path, stampOf(2011, 1, 1)), 0);   // reported as success, file left alone
    try {
        stampToText(getFileStamp(path));
        ADD_FAILURE() << "stamp 0 turned into text";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Invalid argument to date encode");
    }
    CloseHandle(held);
    // Once the handle is closed, the 2010 time reads back, so the set attempt changed nothing.
    EXPECT_EQ(getFileStamp(path), stampOf(2010, 6, 15, 8, 30, 0));
}

TEST(FileStamp, MissingFileAndTimesOutsideTheDosRange) {
    TempFolder dir;
    EXPECT_EQ(getFileStamp(dir / "missing.txt"), 0u);
    EXPECT_EQ(peekFileStamp(dir / "missing.txt"), 0xFFFFFFFFu);
    const std::string old = dir.write("old.txt", "x");
    // 1979 is before the range stamps hold and 2108 is after it, while 2107-12-31 23:59:58 still
    // fits. Both readers give 0xFFFFFFFF for these.
    setLocalWriteTime(old, 1979, 12, 31, 12, 0, 0);
    EXPECT_EQ(getFileStamp(old), 0xFFFFFFFFu);
    EXPECT_EQ(peekFileStamp(old), 0xFFFFFFFFu);
    const std::string future = dir.write("future.txt", "x");
    setLocalWriteTime(future, 2108, 1, 1, 12, 0, 0);
    EXPECT_EQ(getFileStamp(future), 0xFFFFFFFFu);
    EXPECT_EQ(peekFileStamp(future), 0xFFFFFFFFu);
}

TEST(FileStamp, OddSecondsReadBackEvenAndStayStable) {
    TempFolder dir;
    const std::string path = dir.write("a.txt", "x");
    // Stamps keep even seconds, so 31 reads back as 30. Writing that stamp back and reading it
    // again does not drift, even after two rounds.
    setLocalWriteTime(path, 2015, 5, 5, 10, 20, 31);
    const std::uint32_t stamp = getFileStamp(path);
    EXPECT_EQ(stamp, stampOf(2015, 5, 5, 10, 20, 30));
    ASSERT_EQ(setFileStamp(path, stamp), 0);
    EXPECT_EQ(getFileStamp(path), stamp);
    ASSERT_EQ(setFileStamp(path, getFileStamp(path)), 0);
    EXPECT_EQ(getFileStamp(path), stamp);
}

// Under the build tree's Wine prefix the user's formats are those of English (United States).
TEST(StampText, ShortDateAndLongTime) {
    // 13:02:04 prints as "1:02:04 PM". Exact midnight prints the date alone, but two seconds past
    // midnight prints "12:00:02 AM".
    EXPECT_EQ(stampToText(stampOf(2021, 3, 7, 13, 2, 4)), "3/7/2021 1:02:04 PM");
    EXPECT_EQ(stampToText(stampOf(2021, 3, 7)), "3/7/2021");
    EXPECT_EQ(stampToText(stampOf(2021, 3, 7, 0, 0, 2)), "3/7/2021 12:00:02 AM");
    EXPECT_EQ(stampToText(stampOf(2107, 12, 31, 23, 59, 58)), "12/31/2107 11:59:58 PM");
}

} // namespace
} // namespace vantrim
