// The signed SETUP.EXE, as a vendor ships it: it refuses a package that another publisher
// signed, saying so before anything is written, and installs the one its own publisher signed.
// SETUP.EXE is signed by scripts/sign.sh before the scenario, the packages by vtzpack.exe, both
// with the throwaway certificates of the signing tests.
#include <cstdlib>
#include <filesystem>

#include "e2e/fixtures/user_places.h"
#include "e2e/releases.h"
#include "e2e/scenario.h"
#include "engine/tests/unix_side.h"

namespace vantrim::e2e {
namespace {

using vantrim::testing::unixPathOf;
using vantrim::testing::unixShell;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string fixture(const std::string& name) { return environment("VANTRIM_SIGNING_FIXTURES") + "/" + name; }

class SignedSetup : public Scenario {
protected:
    SignedSetup() : Scenario({}, "Vantrim signed setup.exe") {
        std::filesystem::copy_file(environment("VANTRIM_SIGNED_SETUP"), shipped() + "\\SETUP.EXE",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void packageSignedWith(const std::string& pfx) {
        package(settings(installFolder, 0, kReleaseSettings), firstRelease(),
                "--sign-cert \"" + fixture(pfx) + "\" --sign-password-file \"" + fixture("password.txt") + "\"");
    }
};

TEST_F(SignedSetup, RefusesAnotherPublishersPackageAndInstallsItsOwn) {
    packageSignedWith("other.pfx");
    {
        SetupProgram setup = start();
        MainWindow main(setup);
        EXPECT_TRUE(main.showsShipName("MV Nordlys"));
        main.pressInstall();
        const std::string refusal =
            "SetupData.vtz was signed by \"Other Publisher\", not by \"Throwaway Vendor\", who signed SETUP.EXE, and "
            "nothing was installed. Download both SETUP.EXE and SetupData.vtz again from the vendor.";
        acknowledgeNotice(setup, "ERROR: " + refusal);
        acknowledgeNotice(setup, "Installation FAILED. Unknown problem occured.");
        LogViewer viewer(setup);
        EXPECT_EQ(viewer.lines(), (std::vector<std::string>{" Unpacking compressed data .. ", " ERROR: " + refusal}));
        viewer.close();
        EXPECT_EQ(main.installButton().text(), "Install");
        main.pressClose();
        EXPECT_EQ(setup.waitForEnd(), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(installFolder));
    EXPECT_FALSE(std::filesystem::exists(desktopLink()));
    EXPECT_FALSE(backupArchiveOf(installFolder).has_value());

    packageSignedWith("vendor.pfx");
    SetupProgram setup = start();
    MainWindow main(setup);
    main.pressInstall();
    answerQuestion(setup,
                   "Installation completed successfully!\n\n\rDo you wish to view the log generated during installation?",
                   Answer::No);
    EXPECT_EQ(main.installButton().text(), "Install again");
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
    EXPECT_TRUE(std::filesystem::exists(installFolder + "\\bin\\Vantrim.exe"));
    EXPECT_TRUE(std::filesystem::exists(desktopLink()));
}

// The publisher is fixed when SETUP.EXE starts. Another program renames the running SETUP.EXE
// and puts an unsigned copy under its name before Install is pressed: the system refuses the
// rename while SETUP.EXE runs, and where the file is replaced all the same (from Wine's Unix
// side, which the system's sharing rules do not bind), the unsigned package beside it is still
// refused. Before, SETUP.EXE read its signer from its file by path at the press of Install and
// took the unsigned copy's word that it was unsigned: the package was installed.
TEST_F(SignedSetup, KeepsItsPublisherWhenItsFileIsReplaced) {
    package(settings(installFolder, 0, kReleaseSettings), firstRelease());
    const std::string setupExe = shipped() + "\\SETUP.EXE";
    const std::string renamed = shipped() + "\\SETUP-renamed.EXE";
    const std::string unsignedCopy = shipped() + "\\unsigned.exe";
    std::filesystem::copy_file(environment("VANTRIM_UNSIGNED_SETUP"), unsignedCopy);
    SetupProgram setup = start();
    MainWindow main(setup);
    EXPECT_TRUE(main.showsShipName("MV Nordlys"));

    if (MoveFileExA(setupExe.c_str(), renamed.c_str(), 0)) {
        EXPECT_TRUE(CopyFileA(unsignedCopy.c_str(), setupExe.c_str(), FALSE));
        ADD_FAILURE() << "the running SETUP.EXE could be renamed";
    } else {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(CopyFileA(unsignedCopy.c_str(), setupExe.c_str(), FALSE));
        const std::string unixShipped = unixPathOf(shipped());
        if (!unixShipped.empty())
            unixShell("cd '" + unixShipped + "' && mv SETUP.EXE SETUP-renamed.EXE && cp unsigned.exe SETUP.EXE");
    }
    ASSERT_EQ(std::filesystem::file_size(setupExe), std::filesystem::file_size(unsignedCopy));

    main.pressInstall();
    const std::string refusal =
        "SetupData.vtz carries no signature, but SETUP.EXE was signed by \"Throwaway Vendor\": the package may not "
        "come from that publisher, and nothing was installed. Download both SETUP.EXE and SetupData.vtz again from "
        "the vendor.";
    acknowledgeNotice(setup, "ERROR: " + refusal);
    acknowledgeNotice(setup, "Installation FAILED. Unknown problem occured.");
    LogViewer viewer(setup);
    EXPECT_EQ(viewer.lines(), (std::vector<std::string>{" ERROR: " + refusal}));
    viewer.close();
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
    EXPECT_FALSE(std::filesystem::exists(installFolder));
    EXPECT_FALSE(std::filesystem::exists(desktopLink()));
}

} // namespace
} // namespace vantrim::e2e
