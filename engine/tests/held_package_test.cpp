// The install installs the package that it checked or nothing: every reader of it reads through
// the handle that the check opened, whatever its path leads to meanwhile, and the second pass
// stops where what it reads differs from what the first pass checked.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "engine/install/install_run.h"
#include "engine/tests/install_fixture.h"
#include "engine/tests/unix_side.h"
#include "formats/package_signature.h"
#include "signing/package_signing.h"

namespace vantrim::testing {
namespace {

std::string signingFixture(const std::string& name) {
    const char* folder = std::getenv("VANTRIM_SIGNING_FIXTURES");
    return std::string(folder ? folder : ".") + "/" + name;
}

class HeldPackageTest : public InstallFixture {
protected:
    HeldPackageTest() {
        existing("old.tmp", "obsolete");
        package.removal = {"\\old.tmp"};
    }

    // A package whose files say which one it is, signed by the vendor's throwaway certificate
    // or not.
    std::string packageBytes(const std::string& which, bool signedByVendor = false) {
        Package p = package;
        p.entries = {entry(0, "", "readme.txt", "package " + which), entry(0, "bin", "Vantrim.exe", "program " + which)};
        if (which == "B") p.entries.push_back(entry(0, "", "only-in-B.txt", "B"));
        MemoryStream bytes;
        writePackage(bytes, p);
        if (signedByVendor) {
            const auto vendor =
                signing::SigningSettings::pkcs12(signingFixture("vendor.pfx"), signingFixture("password.txt"));
            const std::vector<std::uint8_t> signature = signing::signDetached(bytes, bytes.size(), vendor);
            bytes.seek(bytes.size());
            appendSignature(bytes, signature);
        }
        return bytes.text();
    }
    static void writeBytes(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        TempFolder::writeFile(path, bytes);
    }
    // Once the removal list's deletion is logged: the first pass is over, the second to come.
    bool betweenThePasses() const {
        return !state.log.empty() && state.log.back().rfind(" Deleted original ", 0) == 0;
    }
};

// The package lies in a folder reached through a link, which another program switches to a
// folder with another package once the install has opened the package: as the check starts
// (before the signature's check and the first pass read it), or between the two passes. The
// install writes the package it opened, or nothing. Before, each reader opened the package
// again by its path and read the other package: an unsigned one, signed installer or not.
TEST_F(HeldPackageTest, AFolderLinkSwitchedDuringTheInstallChangesNothing) {
    const std::string unixDir = unixPathOf(dir.path());
    if (unixDir.empty()) GTEST_SKIP() << "the folder link is made on Wine's Unix side";
    const std::optional<signing::Certificate> vendor = signing::programSigner(signingFixture("installer-signed.exe"));
    ASSERT_TRUE(vendor);
    const std::string link = dir / "link";
    const std::string linked = link + "\\SetupData.vtz";
    const struct {
        const char* name;
        bool signedInstaller;
        bool switchAtOnce;   // at the first message run after the package is opened
    } cases[] = {
        {"unsigned installer, switched as the check starts", false, true},
        {"unsigned installer, switched between the passes", false, false},
        {"signed installer, switched as the check starts", true, true},
        {"signed installer, switched between the passes", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(state.installFolder);
        existing("old.tmp", "obsolete");
        std::filesystem::remove_all(desktop());
        std::filesystem::create_directories(desktop());
        state.log.clear();
        const std::string a = packageBytes("A", true), b = packageBytes("B");
        writeBytes(dir / "A\\SetupData.vtz", a);
        writeBytes(dir / "B\\SetupData.vtz", b);
        unixShell("ln -sfn '" + unixDir + "/A' '" + unixDir + "/link'");
        ASSERT_EQ(TempFolder::read(linked), a);
        options.installerSigner = [&] { return c.signedInstaller ? vendor : std::nullopt; };
        bool switched = false;
        host.onPump = [&] {
            if (switched || (!c.switchAtOnce && !betweenThePasses())) return;
            unixShell("ln -sfn '" + unixDir + "/B' '" + unixDir + "/link'");
            switched = true;
        };
        EXPECT_TRUE(installRun(linked, state, host, options)) << state.log.back();
        host.onPump = nullptr;
        EXPECT_TRUE(switched);
        EXPECT_EQ(TempFolder::read(linked), b);
        EXPECT_EQ(content("readme.txt"), "package A");
        EXPECT_EQ(content("bin\\Vantrim.exe"), "program A");
        EXPECT_FALSE(exists("only-in-B.txt"));
        EXPECT_EQ(state.log.back(), " Finished successfully");
    }
    unixShell("rm -f '" + unixDir + "/link'");
}

// The bytes of the package as a file server could serve them the second time: the second
// pass's readers get another package's bytes (its head as long as the first's).
TEST_F(HeldPackageTest, TheSecondPassStopsWhereThePackageDiffersFromTheChecked) {
    const std::string kCopyLocally =
        " Copy SETUP.EXE and SetupData.vtz to a folder on this computer's own disk and install from there.";
    const struct {
        const char* name;
        std::vector<PackageEntry> served;   // in the second pass
        std::string error;
        std::vector<std::string> written;   // the files of the served package written before the stop
    } cases[] = {
        {"a name that leads outside the install folder",
         {entry(0, "", "readme.txt", "served"), entry(0, "..", "escaped.txt", "served")},
         "Unsafe path in the package: entry folder \"..\" (a \"..\" folder)", {"readme.txt"}},
        {"another number of files",
         {entry(0, "", "readme.txt", "served"), entry(0, "bin", "Vantrim.exe", "served"), entry(0, "", "more.txt", "x")},
         "The package changed while it was being installed: the cabinet's header read for the install differs from "
         "the one that was checked, and no file of it was written." + kCopyLocally,
         {}},
        {"another stamp",
         {entry(0, "", "readme.txt", "served"), entry(0, "bin", "Vantrim.exe", "served", kStamp + 2)},
         "The package changed while it was being installed: the names, actions, stamps or sizes of its files read "
         "for the install differ from those that were checked, and the install stopped before the desktop shortcut." +
             kCopyLocally,
         {"readme.txt", "bin\\Vantrim.exe"}},
        {"another name",
         {entry(0, "", "readme.txt", "served"), entry(0, "bin", "Vantrim.dll", "served")},
         "The package changed while it was being installed: the names, actions, stamps or sizes of its files read "
         "for the install differ from those that were checked, and the install stopped before the desktop shortcut." +
             kCopyLocally,
         {"readme.txt", "bin\\Vantrim.dll"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(state.installFolder);
        std::filesystem::remove_all(dir / "escaped.txt");
        existing("old.tmp", "obsolete");
        state.log.clear();
        host.events.clear();
        Package served = package;
        served.entries = c.served;
        MemoryStream servedBytes;
        writePackage(servedBytes, served);
        const std::string servedText = servedBytes.text();
        writeBytes(packagePath(), packageBytes("A"));
        // The readers are made on the decoding threads.
        std::atomic<bool> secondPass = false;
        host.onPump = [&] { secondPass = secondPass || betweenThePasses(); };
        options.packageReader = [&](std::unique_ptr<Stream> reader) -> std::unique_ptr<Stream> {
            if (!secondPass) return reader;
            return std::make_unique<MemoryStream>(servedText);
        };
        EXPECT_FALSE(installRun(packagePath(), state, host, options));
        options.packageReader = nullptr;
        host.onPump = nullptr;
        EXPECT_TRUE(secondPass);
        EXPECT_EQ(state.log.back(), " ERROR: " + c.error);
        EXPECT_EQ(host.only("notice"), (std::vector<std::string>{"notice ERROR: " + c.error}));
        for (const std::string& file : c.written) EXPECT_EQ(content(file), "served") << file;
        EXPECT_FALSE(std::filesystem::exists(state.installFolder + "\\..\\escaped.txt"));
        EXPECT_FALSE(exists("more.txt"));
        if (c.written.empty()) {
            EXPECT_FALSE(exists("readme.txt"));
        }
        EXPECT_TRUE(std::filesystem::is_empty(desktop()));
        const std::vector<std::string> lines = state.log.lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), " Finished successfully"), 0);
    }
}

} // namespace
} // namespace vantrim::testing
