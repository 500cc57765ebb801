#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include "engine/tests/install_fixture.h"
#include "formats/tests/test_streams.h"

// The install reads the cabinet twice from the package file, decoding it as it goes: once to
// check all of it, once to write the entries. A fault anywhere, in the last entry and in the
// removal list too, is found by the first pass before anything is deleted or written, and the
// package cannot be changed while the run holds it.
namespace vantrim::testing {
namespace {

// A raw Deflate stream of the bytes that is flushed but never finished: a package cut there.
std::string unfinishedDeflate(const std::string& bytes) {
    z_stream z{};
    deflateInit2(&z, 5, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

class StreamingInstallTest : public InstallFixture {
protected:
    StreamingInstallTest() {
        package.entries = {entry(0, "", "first.txt", "1"), entry(0, "data", "big.bin", mixedBytes(700000)),
                           entry(1, "data", "last.bin", mixedBytes(600000, 7))};
        package.removal = {"\\old.tmp", "data\\*.old"};
    }
    std::string cabinet() const {
        MemoryStream out;
        writeCabinet(out, package);
        return out.text();
    }
    // The head, then the given compressed bytes.
    void writeWithStream(const std::string& compressed) const {
        MemoryStream out;
        writeString(out, package.head.ship);
        writeString(out, package.head.folder);
        out.writeExact(compressed.data(), compressed.size());
        saveStreamToFile(out, packagePath());
    }
    void expectNothingTouched(const std::string& error) {
        EXPECT_EQ(state.log.lines(), (std::vector<std::string>{" Unpacking compressed data .. ", " ERROR: " + error}));
        EXPECT_EQ(content("old.tmp"), "obsolete");
        EXPECT_EQ(content("data\\a.old"), "older");
        EXPECT_FALSE(exists("first.txt"));
        EXPECT_FALSE(exists("data\\big.bin"));
        EXPECT_FALSE(exists("data\\last.bin"));
    }
};

TEST_F(StreamingInstallTest, FaultsInTheLastEntryOrTheRemovalListTouchNothing) {
    const std::size_t removalSize = 4 + 8 + 4 + 10;
    const std::size_t lastDataEnd = cabinet().size() - removalSize;
    const struct {
        const char* name;
        std::function<void()> write;
        std::string error;
    } cases[] = {
        {"package cut inside the last entry's data",
         [&] { writeWithStream(unfinishedDeflate(cabinet().substr(0, lastDataEnd - 1000))); },
         "Compressed stream is possibly corrupted (unexpected end of compressed data)"},
        {"package cut in the removal list",
         [&] { writeWithStream(unfinishedDeflate(cabinet().substr(0, cabinet().size() - 3))); },
         "Compressed stream is possibly corrupted (unexpected end of compressed data)"},
        {"package corrupt inside the last entry's data",
         [&] { writeWithStream(unfinishedDeflate(cabinet().substr(0, lastDataEnd - 1000)) + "\xFF\xFF\xFF"); },
         "Compressed stream is possibly corrupted (invalid block type)"},
        {"package corrupt in the removal list",
         [&] { writeWithStream(unfinishedDeflate(cabinet().substr(0, cabinet().size() - 3)) + "\xFF\xFF\xFF"); },
         "Compressed stream is possibly corrupted (invalid block type)"},
        {"cabinet cut inside the last entry's data",
         [&] { writeWithStream(unfinishedDeflate(cabinet().substr(0, lastDataEnd - 1000)) + std::string("\1\0\0\xFF\xFF", 5)); },
         "Stream read error"},
        {"cabinet cut in the last removal string",
         [&] {
             package.removal.back() = "data\\*.older";
             const std::string whole = cabinet();
             writeWithStream(unfinishedDeflate(whole.substr(0, whole.size() - 2)) + std::string("\1\0\0\xFF\xFF", 5));
         },
         "Stream read error"},
        {"unsafe last file name", [&] { package.entries.back().name = "..\\..\\last.bin"; writePackageFile(); },
         "Unsafe path in the package: file name \"..\\..\\last.bin\" (a \"..\" folder)"},
        {"unsafe last entry folder", [&] { package.entries.back().folder = "data\\aux"; writePackageFile(); },
         "Unsafe path in the package: entry folder \"data\\aux\" (the device name \"aux\")"},
        {"unsafe last removal string", [&] { package.removal.back() = "data\\..\\..\\*"; writePackageFile(); },
         "Unsafe path in the package: removal string \"data\\..\\..\\*\" (a \"..\" folder)"},
    };
    const Package whole = package;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        package = whole;
        std::filesystem::remove_all(state.installFolder);
        existing("old.tmp", "obsolete");
        existing("data\\a.old", "older");
        state.log.clear();
        c.write();
        EXPECT_FALSE(installRun(packagePath(), state, host, options));
        expectNothingTouched(c.error);
    }
}

TEST_F(StreamingInstallTest, EntriesLargerThanTheBuffersInstallWhole) {
    existing("data\\last.bin", "the user's own");
    ASSERT_TRUE(install()) << state.log.back();
    EXPECT_FALSE(exists("old.tmp"));
    EXPECT_TRUE(content("data\\big.bin") == mixedBytes(700000));
    EXPECT_TRUE(content("data\\last.bin") == mixedBytes(600000, 7));
    EXPECT_EQ(content("data\\last.bin.bak"), "the user's own");
}

// The second pass decodes a cabinet of a few MiB in segments, from one restart point of the
// first pass to the next, on two threads in turn: every entry still comes whole, in order, with
// its log line, however the segments cut it.
TEST_F(StreamingInstallTest, ACabinetOfManySegmentsInstallsWhole) {
    package.removal = {};
    package.entries = {entry(0, "", "first.txt", "1")};
    for (int i = 0; i < 5; ++i)
        package.entries.push_back(entry(0, "data", "part" + std::to_string(i) + ".bin", mixedBytes(1300000, 20 + i)));
    ASSERT_TRUE(install()) << state.log.back();
    std::vector<std::string> written, expected = {" File " + target("first.txt") + " written successfully."};
    EXPECT_EQ(content("first.txt"), "1");
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "data\\part" + std::to_string(i) + ".bin";
        EXPECT_TRUE(content(name) == mixedBytes(1300000, 20 + i));
        expected.push_back(" File " + target(name) + " written successfully.");
    }
    for (const std::string& line : state.log.lines())
        if (line.starts_with(" File ")) written.push_back(line);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(state.log.back(), " Finished successfully");
}

// Every attempt to change the package file, made whenever the run lets window messages run.
struct ChangeAttempts {
    explicit ChangeAttempts(std::string package) : path(std::move(package)) {}

    void tryAll() {
        const std::string other = path + ".other";
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        note("open for writing", h == INVALID_HANDLE_VALUE);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = CreateFileA(other.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(h);
        note("replace by moving", !MoveFileExA(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
        note("replace", !ReplaceFileA(path.c_str(), other.c_str(), nullptr, 0, nullptr, nullptr));
        note("move away", !MoveFileExA(path.c_str(), (path + ".moved").c_str(), 0));
        note("delete", !DeleteFileA(path.c_str()));
        DeleteFileA(other.c_str());
        h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        readable = readable && h != INVALID_HANDLE_VALUE;
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        ++rounds;
    }
    void note(const std::string& what, bool denied) {
        if (!denied) allowed.push_back(what + " in round " + std::to_string(rounds + 1));
    }

    std::string path;
    std::vector<std::string> allowed;
    bool readable = true;
    int rounds = 0;
};

TEST_F(StreamingInstallTest, ThePackageCannotBeChangedWhileTheRunHoldsIt) {
    existing("data\\last.bin", "asked about");
    package.entries.back().action = 3;
    writePackageFile();
    const std::string before = TempFolder::read(packagePath());
    ChangeAttempts attempts(packagePath());
    host.onPump = [&] { attempts.tryAll(); };
    host.overwriteAnswers = {{kResultYes, false}};
    ASSERT_TRUE(installRun(packagePath(), state, host, options)) << state.log.back();
    host.onPump = nullptr;

    // From the opening to the last entry: the first pass, the deletions, the prompt, each entry.
    EXPECT_GE(attempts.rounds, 8);
    EXPECT_EQ(attempts.allowed, std::vector<std::string>{});
    EXPECT_TRUE(attempts.readable);
    EXPECT_EQ(host.prompts.size(), 1u);
    EXPECT_TRUE(TempFolder::read(packagePath()) == before);
    EXPECT_TRUE(content("data\\last.bin") == mixedBytes(600000, 7));

    // Once the run has ended the package is free again.
    HANDLE h = CreateFileA(packagePath().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(DeleteFileA(packagePath().c_str()));
}

} // namespace
} // namespace vantrim::testing
