// The signed SETUP.EXE, as a vendor ships it: it refuses a package that another publisher
// signed, saying so before anything is written, and installs the one its own publisher signed.
// SETUP.EXE is signed by scripts/sign.sh before the scenario, the packages by vtzpack.exe, both
// with the throwaway certificates of the signing tests: from their PKCS#12 files, and from the
// user's certificate store. A second SETUP.EXE is signed with the same key on a token
// (e2e/token_signed_setup.sh), and its packages by the Linux vtzpack on that token.
#include <cstdlib>
#include <filesystem>

#include "e2e/fixtures/user_places.h"
#include "e2e/releases.h"
#include "e2e/scenario.h"
#include "engine/tests/unix_side.h"
#include "signing/tests/store_import.h"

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
    explicit SignedSetup(const char* setup = "VANTRIM_SIGNED_SETUP") : Scenario({}, "Vantrim signed setup.exe") {
        std::filesystem::copy_file(environment(setup), shipped() + "\\SETUP.EXE",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void packageSignedWith(const std::string& pfx) {
        package(settings(installFolder, 0, kReleaseSettings), firstRelease(),
                "--sign-cert \"" + fixture(pfx) + "\" --sign-password-file \"" + fixture("password.txt") + "\"");
    }

    // SETUP.EXE refuses the package that is beside it as signed by the other publisher, and
    // nothing is written.
    void refusesTheOtherPublishersPackage() {
        {
            SetupProgram setup = start();
            MainWindow main(setup);
            EXPECT_TRUE(main.showsShipName("MV Nordlys"));
            main.pressInstall();
            const std::string refusal =
                "SetupData.vtz was signed by \"Other Publisher\", not by \"Throwaway Vendor\", who signed SETUP.EXE, "
                "and nothing was installed. Download both SETUP.EXE and SetupData.vtz again from the vendor.";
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
    }

    // SETUP.EXE installs the package that is beside it.
    void installsThePackage() {
        SetupProgram setup = start();
        MainWindow main(setup);
        main.pressInstall();
        answerQuestion(setup,
                       "Installation completed successfully!\n\n\rDo you wish to view the log generated during "
                       "installation?",
                       Answer::No);
        EXPECT_EQ(main.installButton().text(), "Install again");
        main.pressClose();
        EXPECT_EQ(setup.waitForEnd(), 0u);
        EXPECT_TRUE(std::filesystem::exists(installFolder + "\\bin\\Vantrim.exe"));
        EXPECT_TRUE(std::filesystem::exists(desktopLink()));
    }
};

TEST_F(SignedSetup, RefusesAnotherPublishersPackageAndInstallsItsOwn) {
    packageSignedWith("other.pfx");
    refusesTheOtherPublishersPackage();
    packageSignedWith("vendor.pfx");
    installsThePackage();
}

// vtzpack.exe signs with the vendor's certificate from the user's certificate store, chosen by
// its thumbprint, its key not exportable: the package installs.
TEST_F(SignedSetup, InstallsAPackageSignedFromTheCertificateStore) {
    const std::string thumbprint = signing::testing::importToUserStore(fixture("vendor.pfx"), fixture("password.txt"));
    ASSERT_EQ(thumbprint.size(), 40u);
    package(settings(installFolder, 0, kReleaseSettings), firstRelease(), "--sign-thumbprint " + thumbprint);
    installsThePackage();
}

// The vendor's key on a token: SETUP.EXE signed through PKCS#11 by the release's script, its
// packages by the Linux vtzpack on the same token, as a vendor with a certificate bought today
// works. The package of the token's other key is refused.
// Signs a package with the Linux vtzpack, with the environment and settings given (shell words).
void signWithLinuxVtzpack(const std::string& package, const std::string& environmentWords, const std::string& settings,
                          const std::string& statusFolder) {
    const std::string status = unixPathOf(statusFolder) + "/linux-sign.status";
    unixShell(environmentWords + " '" + environment("VANTRIM_LINUX_VTZPACK") + "' sign '" + unixPathOf(package) + "' " +
              settings + " > '" + status + "' 2>&1");
    std::ifstream said(statusFolder + "\\linux-sign.status");
    const std::string output{std::istreambuf_iterator<char>(said), std::istreambuf_iterator<char>()};
    ASSERT_NE(output.find("signed by"), std::string::npos) << output;
}

class TokenSignedSetup : public SignedSetup {
protected:
    TokenSignedSetup() : SignedSetup("VANTRIM_TOKEN_SIGNED_SETUP") {}

    void packageSignedOnTheToken(const std::string& key, const std::string& certificate) {
        package(settings(installFolder, 0, kReleaseSettings), firstRelease());
        const std::string token = environment("VANTRIM_TOKEN");
        // SoftHSM2 finds its token through its configuration, named in the environment.
        signWithLinuxVtzpack(packagePath(), "SOFTHSM2_CONF='" + token + "/softhsm2.conf'",
                             "--sign-pkcs11-uri 'pkcs11:token=Vantrim%20Test;object=" + key +
                                 ";type=private' --sign-pkcs11-module '" + environment("VANTRIM_PKCS11_MODULE") +
                                 "' --sign-cert '" + token + "/" + certificate + "' --sign-pin-file '" + token +
                                 "/pin.txt'",
                             shipped());
    }
};

TEST_F(TokenSignedSetup, InstallsItsTokensPackageAndRefusesAnotherTokenKeys) {
    packageSignedOnTheToken("other-signing", "other.pem");
    refusesTheOtherPublishersPackage();
    packageSignedOnTheToken("vendor-signing", "vendor.pem");
    installsThePackage();
}

// The publisher is fixed when SETUP.EXE starts. Another program renames the running SETUP.EXE
// and puts an unsigned copy under its name before Install is pressed: the system refuses the
// rename while SETUP.EXE runs, and where the file is replaced all the same (from Wine's Unix
// side, which the system's sharing rules do not bind), the unsigned package beside it is still
// refused. Before, SETUP.EXE read its signer from its file by path at the press of Install and
// took the unsigned copy's word that it was unsigned: the package was installed.
// SETUP.EXE signed with an ECDSA P-256 key (scripts/sign.sh): it installs the package that the
// Linux vtzpack signed with the same key and refuses one of a P-384 key, its signature checked
// by the system's CNG.
class EcdsaSignedSetup : public SignedSetup {
protected:
    EcdsaSignedSetup() : SignedSetup("VANTRIM_ECDSA_SIGNED_SETUP") {}

    void packageSignedWith(const std::string& pfx) {
        package(settings(installFolder, 0, kReleaseSettings), firstRelease());
        const std::string fixtures = environment("VANTRIM_SIGNING_FIXTURES");
        signWithLinuxVtzpack(packagePath(), "",
                             "--sign-cert '" + fixtures + "/" + pfx + "' --sign-password-file '" + fixtures +
                                 "/password.txt'",
                             shipped());
    }
};

TEST_F(EcdsaSignedSetup, InstallsItsKeysPackageAndRefusesAnotherCurves) {
    packageSignedWith("ecdsa-p384.pfx");
    {
        SetupProgram setup = start();
        MainWindow main(setup);
        main.pressInstall();
        acknowledgeNotice(setup, "ERROR: SetupData.vtz was signed by \"Throwaway Vendor P-384\", not by \"Throwaway Vendor "
                                 "P-256\", who signed SETUP.EXE, and nothing was installed. Download both SETUP.EXE and "
                                 "SetupData.vtz again from the vendor.");
        acknowledgeNotice(setup, "Installation FAILED. Unknown problem occured.");
        LogViewer(setup).close();
        main.pressClose();
        EXPECT_EQ(setup.waitForEnd(), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(installFolder));
    packageSignedWith("ecdsa-p256.pfx");
    installsThePackage();
}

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
