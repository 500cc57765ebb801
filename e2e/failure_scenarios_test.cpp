// The roads where the install cannot go on: a package cut short, no package at all, and a
// package that would write outside the install folder. Each tells the user why and writes
// nothing.
#include <filesystem>
#include <fstream>

#include "e2e/fixtures/folder_state.h"
#include "e2e/fixtures/user_places.h"
#include "e2e/releases.h"
#include "e2e/scenario.h"
#include "formats/fields.h"
#include "formats/memory_stream.h"
#include "formats/package.h"

namespace vantrim::e2e {
namespace {

const std::string kFailed = "Installation FAILED. Unknown problem occured.";

class Refused : public Scenario {
protected:
    explicit Refused(const std::string& shortcut) : Scenario({}, shortcut) {}

    // After the failure's notices, the log viewer with `log`, saved; then the window as before.
    void expectFailureLog(SetupProgram& setup, const std::vector<std::string>& log) {
        LogViewer viewer(setup);
        EXPECT_EQ(viewer.lines(), log);
        viewer.saveTo(file("failed.log"));
        EXPECT_EQ(linesOf(file("failed.log")), log);
        viewer.close();
    }
    // Nothing of the package on disk: no install folder, no shortcut, no backup archive.
    void expectNothingWritten() {
        EXPECT_FALSE(std::filesystem::exists(installFolder));
        EXPECT_FALSE(std::filesystem::exists(desktopLink()));
        EXPECT_FALSE(backupArchiveOf(installFolder).has_value());
    }
};

class CutPackage : public Refused {
protected:
    CutPackage() : Refused("Vantrim cut package.exe") {}
};

TEST_F(CutPackage, FailsWithItsErrorAndTheLogAndWritesNothing) {
    package(settings("{program files}\\Vantrim", 0, kReleaseSettings), firstRelease());
    // The package as a broken download leaves it: its second half is missing.
    const auto size = std::filesystem::file_size(packagePath());
    std::filesystem::resize_file(packagePath(), size / 2);

    SetupProgram setup = start();
    MainWindow main(setup);
    EXPECT_TRUE(main.showsShipName("MV Nordlys")) << "the head is whole";
    main.typeFolder(installFolder);
    main.pressInstall();
    const std::string error = "Compressed stream is possibly corrupted (unexpected end of compressed data)";
    acknowledgeNotice(setup, "ERROR: " + error);
    acknowledgeNotice(setup, kFailed);
    expectFailureLog(setup, {" Unpacking compressed data .. ", " ERROR: " + error});
    EXPECT_EQ(main.installButton().text(), "Install");
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
    expectNothingWritten();
}

class NoPackage : public Refused {
protected:
    NoPackage() : Refused("Vantrim no package.exe") {}
};

TEST_F(NoPackage, ShowsTheMessageOfTheInstallCommandAndNothingElse) {
    SetupProgram setup = start();
    MainWindow main(setup);
    EXPECT_TRUE(main.showsShipName("ShipName"));
    EXPECT_EQ(main.folderBox().text(), "");
    main.pressInstall();
    acknowledgeNotice(setup,
                      "SetupData.vtz not found. It must be present in the same directory as SETUP.EXE. Cannot continue.");
    EXPECT_EQ(main.installButton().text(), "Install");
    EXPECT_EQ(main.progressBar().progressPosition(), 0);
    // Any further box would keep the program from ending.
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
    EXPECT_EQ(filesBelow(shipped()).size(), 1u) << "only SETUP.EXE";
}

class EscapingEntry : public Refused {
protected:
    EscapingEntry() : Refused("Vantrim escaping entry.exe") {}
};

TEST_F(EscapingEntry, IsRefusedWithItsMessageAndNothingIsWrittenAnywhere) {
    // vtzpack makes no such package; the package writer does, as a forged one would be made.
    Package forged;
    forged.head = {"MV Nordlys", "{program files}\\Vantrim"};
    forged.program = "bin\\Vantrim.exe";
    forged.shortcut = shortcut;
    const auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    forged.entries = {{0, "bin", "Vantrim.exe", kFirstStamp, bytes("MZ vantrim 1.0")},
                      {0, "..\\Escaped", "evil.dll", kFirstStamp, bytes("MZ evil")}};
    MemoryStream stream;
    writePackage(stream, forged);
    saveStreamToFile(stream, packagePath());

    SetupProgram setup = start();
    MainWindow main(setup);
    main.typeFolder(installFolder);
    main.pressInstall();
    const std::string error = "Unsafe path in the package: entry folder \"..\\Escaped\" (a \"..\" folder)";
    acknowledgeNotice(setup, "ERROR: " + error);
    acknowledgeNotice(setup, kFailed);
    expectFailureLog(setup, {" Unpacking compressed data .. ", " ERROR: " + error});
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
    expectNothingWritten();
    EXPECT_FALSE(std::filesystem::exists(file("Escaped")));
}

} // namespace
} // namespace vantrim::e2e
