// The installer's publisher is fixed when it starts: its file is held to the end, and what was
// read then is the answer for the whole run, whatever happens to the file meanwhile.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>

#include "engine/shell/own_signature.h"
#include "formats/error.h"
#include "engine/tests/unix_side.h"
#include "formats/tests/temp_folder.h"

namespace vantrim::testing {
namespace {

std::string signingFixture(const std::string& name) {
    const char* folder = std::getenv("VANTRIM_SIGNING_FIXTURES");
    return std::string(folder ? folder : ".") + "/" + name;
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return "no error";
}

class OwnSignatureTest : public ::testing::Test {
protected:
    std::string copyOf(const std::string& fixture, const std::string& name) const {
        const std::string path = dir / name;
        std::filesystem::copy_file(signingFixture(fixture), path);
        return path;
    }
    TempFolder dir;
};

TEST_F(OwnSignatureTest, ThePublisherReadAtStartHoldsForTheRun) {
    const std::string program = copyOf("installer-signed.exe", "SETUP.EXE");
    const std::string unsigned_ = copyOf("installer.exe", "unsigned.exe");
    const OwnSignature own(program);

    // Nobody can rename, replace or write the program's file while it is held.
    EXPECT_FALSE(MoveFileExA(program.c_str(), (dir / "renamed.exe").c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileExA(unsigned_.c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(DeleteFileA(program.c_str()));
    const HANDLE writer = CreateFileA(program.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);

    // And where it was replaced all the same (here from Wine's Unix side, which the system's
    // sharing rules do not bind), the publisher stays the one read at start: it is decoded
    // from the bytes read then, the first time it is asked for.
    const std::string unixDir = unixPathOf(dir.path());
    if (!unixDir.empty()) {
        unixShell("cd '" + unixDir + "' && mv SETUP.EXE renamed.exe && cp unsigned.exe SETUP.EXE");
        ASSERT_EQ(TempFolder::read(program), TempFolder::read(unsigned_));
    }
    const std::optional<signing::Certificate> vendor = signing::programSigner(signingFixture("installer-signed.exe"));
    ASSERT_TRUE(vendor);
    const std::optional<signing::Certificate> signer = own.signer();
    ASSERT_TRUE(signer);
    EXPECT_EQ(signer->subject, "Throwaway Vendor");
    EXPECT_TRUE(signing::samePublicKey(*signer, *vendor));
    EXPECT_EQ(own.signer()->der, vendor->der);
}

TEST_F(OwnSignatureTest, AnUnsignedProgramHasNoPublisher) {
    const OwnSignature own(copyOf("installer.exe", "SETUP.EXE"));
    EXPECT_FALSE(own.signer());
}

// A program that cannot read its signature at start installs nothing in that run: taken for
// unsigned, a signed installer would take any package.
TEST_F(OwnSignatureTest, AFileThatCannotBeReadAtStartRefusesEveryInstall) {
    const std::string program = copyOf("installer-signed.exe", "SETUP.EXE");
    const std::string damaged = copyOf("installer-damaged.exe", "damaged.exe");
    std::optional<OwnSignature> held;
    {
        const HANDLE other = CreateFileA(program.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        held.emplace(program);
        CloseHandle(other);
    }
    const OwnSignature damagedOwn(damaged);
    const std::string again = "), so it cannot check the package's, and nothing was installed. Close SETUP.EXE and "
                              "start it again.";
    const struct {
        const char* name;
        const OwnSignature& own;
        std::string start, end;
    } cases[] = {
        // The system's text for the sharing violation between the two.
        {"held by another program at start", *held,
         "SETUP.EXE could not read its own signature when it started (Cannot open file \"" + program + "\". ", again},
        {"a signature that names no signer", damagedOwn,
         damaged + " carries an Authenticode signature that names no signer's certificate", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int time = 0; time < 2; ++time) {   // every time it is asked
            const std::string error = errorOf([&] { c.own.signer(); });
            if (c.end.empty()) {
                EXPECT_EQ(error, c.start);
            } else {
                EXPECT_TRUE(error.starts_with(c.start) && error.ends_with(c.end) &&
                            error.size() > c.start.size() + c.end.size())
                    << error;
            }
        }
    }
}

// The running program's own file is held from the first call on.
TEST_F(OwnSignatureTest, TheRunningProgramsFileIsHeld) {
    ownSignature();
    const std::string self = runningProgramPath();
    EXPECT_FALSE(MoveFileExA(self.c_str(), (dir / "moved.exe").c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(ownSigner());   // the test program is not signed
}

} // namespace
} // namespace vantrim::testing
