// A signed installer installs only packages that its own publisher signed, and refuses every
// other before anything on the disk changes; an unsigned installer takes any package. The
// certificates and signed programs come from make_signing_fixtures.py (openssl, osslsigncode).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/install/install_command.h"
#include "engine/install/package_signature_check.h"
#include "engine/tests/backup_fixture.h"
#include "engine/tests/unready_package.h"
#include "formats/tests/error_of.h"
#include "formats/package_signature.h"
#include "signing/package_signing.h"
#include "signing/tests/signed_package_bytes.h"

namespace vantrim::testing {
namespace {

std::string fixture(const std::string& name) {
    const char* folder = std::getenv("VANTRIM_SIGNING_FIXTURES");
    return std::string(folder ? folder : ".") + "/" + name;
}

enum class Signer { None, Vendor, Other };

class SignedPackageTest : public BackupFixture {
protected:
    SignedPackageTest() {
        state.installFolder = folder();
        make("old.tmp", "obsolete");
        make("bin\\Vantrim.exe", "version 1");
        package.removal = {"\\old.tmp"};
        package.entries = {entry(0, "bin", "Vantrim.exe", "version 2"), entry(0, "", "readme.txt", "read me")};
        vendor = signing::programSigner(fixture("installer-signed.exe"));
        options.installerSigner = [this] { return installer; };
        installer = vendor;
    }

    // The package's bytes, signed or not, with one byte changed at an offset from the start
    // (or from the end, when negative) after signing.
    std::string packageBytes(Signer signer, std::optional<std::int64_t> changedAt = std::nullopt) const {
        MemoryStream bytes;
        writePackage(bytes, package);
        if (signer != Signer::None) {
            const auto settings = signing::SigningSettings::pkcs12(
                fixture(signer == Signer::Vendor ? "vendor.pfx" : "other.pfx"), fixture("password.txt"));
            const std::vector<std::uint8_t> signature = signing::signDetached(bytes, bytes.size(), settings);
            bytes.seek(bytes.size());
            appendSignature(bytes, signature);
        }
        std::string text = bytes.text();
        if (changedAt) text[static_cast<std::size_t>(*changedAt < 0 ? text.size() + *changedAt : *changedAt)] ^= 0x01;
        return text;
    }
    void writePackageBytes(const std::string& bytes) const {
        MemoryStream stream(bytes);
        saveStreamToFile(stream, packagePath());
    }
    bool installIt() { return installRun(packagePath(), state, host, options); }

    void expectInstalled() {
        EXPECT_EQ(TempFolder::read(folder() + "\\bin\\Vantrim.exe"), "version 2");
        EXPECT_EQ(TempFolder::read(folder() + "\\readme.txt"), "read me");
        EXPECT_FALSE(std::filesystem::exists(folder() + "\\old.tmp"));
        EXPECT_EQ(state.log.back(), " Finished successfully");
    }
    void expectUntouched() {
        EXPECT_EQ(TempFolder::read(folder() + "\\bin\\Vantrim.exe"), "version 1");
        EXPECT_EQ(TempFolder::read(folder() + "\\old.tmp"), "obsolete");
        EXPECT_FALSE(std::filesystem::exists(folder() + "\\readme.txt"));
        EXPECT_TRUE(std::filesystem::is_empty(desktop()));
    }

    std::optional<signing::Certificate> vendor, installer;
};

constexpr const char* kDownloadAgain = " Download both SETUP.EXE and SetupData.vtz again from the vendor.";

TEST_F(SignedPackageTest, TheInstallersPublisherSignedThePackage) {
    ASSERT_TRUE(vendor);
    writePackageBytes(packageBytes(Signer::Vendor));
    ASSERT_TRUE(installIt()) << state.log.back();
    expectInstalled();
    EXPECT_EQ(state.log.front(), " Unpacking compressed data .. ");
}

// A package refused by its trailer is refused at once; one whose signature must be checked over
// its bytes, once the first pass that ran meanwhile is over, whatever that pass found in it.
TEST_F(SignedPackageTest, EveryOtherPackageIsRefusedBeforeTheDiskChanges) {
    ASSERT_TRUE(vendor);
    const std::string vendorSigned = packageBytes(Signer::Vendor);
    const std::string plain = packageBytes(Signer::None);
    const std::string changed =
        "SetupData.vtz was changed or damaged after it was signed (its signature does not match its bytes), and "
        "nothing was installed.";
    const struct {
        const char* name;
        std::string bytes;
        std::string error;
        bool atOnce = false;
    } cases[] = {
        {"unsigned", plain,
         "SetupData.vtz carries no signature, but SETUP.EXE was signed by \"Throwaway Vendor\": the package may not "
         "come from that publisher, and nothing was installed.",
         true},
        {"signed by another publisher", packageBytes(Signer::Other),
         "SetupData.vtz was signed by \"Other Publisher\", not by \"Throwaway Vendor\", who signed SETUP.EXE, and "
         "nothing was installed."},
        {"a byte of the head changed", packageBytes(Signer::Vendor, 6), changed},
        // The last bytes of the Deflate stream: the first pass fails on them too.
        {"a byte of the cabinet changed", packageBytes(Signer::Vendor, static_cast<std::int64_t>(plain.size()) - 3),
         changed},
        {"a byte of the signature changed", packageBytes(Signer::Vendor, -40), changed},
        {"a byte of the trailer's length changed", packageBytes(Signer::Vendor, -2),
         "SetupData.vtz was changed or damaged after it was signed (the signature trailer names a signature of " +
             std::to_string(vendorSigned.size() - plain.size() - 12 + 65536) +
             " bytes, more than the 65536 bytes that a package signature may have), and nothing was installed.",
         true},
        {"a second signature appended", vendorSigned + vendorSigned.substr(plain.size()),
         "SetupData.vtz was changed or damaged after it was signed (the package holds a second signature trailer "
         "before its signature), and nothing was installed.",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writePackageBytes(c.bytes);
        state.log.clear();
        host.events.clear();
        EXPECT_FALSE(installIt());
        const std::string error = c.error + kDownloadAgain;
        std::vector<std::string> log = {" ERROR: " + error};
        if (!c.atOnce) log.insert(log.begin(), " Unpacking compressed data .. ");
        EXPECT_EQ(state.log.lines(), log);
        EXPECT_EQ(host.only("notice"), (std::vector<std::string>{"notice ERROR: " + error}));
        expectUntouched();
    }
}

// Every byte of the trailer counts: a byte changed at any of some 30 places of the signature
// and the trailer is refused before the disk changes, with the refusal that says so.
TEST_F(SignedPackageTest, AByteChangedAnywhereInTheTrailerIsRefused) {
    ASSERT_TRUE(vendor);
    const std::string plain = packageBytes(Signer::None);
    const std::string vendorSigned = packageBytes(Signer::Vendor);
    const auto places =
        signing::fixtures::trailerPlaces(vendorSigned, static_cast<std::int64_t>(plain.size()), vendor->der);
    ASSERT_GE(places.size(), 20u);
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        writePackageBytes(packageBytes(Signer::Vendor, place.offset));
        state.log.clear();
        host.events.clear();
        EXPECT_FALSE(installIt());
        const std::vector<std::string> notices = host.only("notice");
        ASSERT_EQ(notices.size(), 1u);
        const std::string refusal = place.readAsUnsigned
                                        ? "notice ERROR: SetupData.vtz carries no signature, but SETUP.EXE was signed by"
                                        : "notice ERROR: SetupData.vtz was changed or damaged after it was signed (";
        EXPECT_EQ(notices[0].substr(0, refusal.size()), refusal) << notices[0];
        EXPECT_TRUE(notices[0].ends_with(std::string("and nothing was installed.") + kDownloadAgain)) << notices[0];
        expectUntouched();
    }
}

// The signed size lies inside the cabinet: its last entry holds the package's own signature.
// The signature verifies and the cabinet decodes; where it ends refuses it.
TEST_F(SignedPackageTest, ASignedSizeInsideTheCabinetIsRefused) {
    ASSERT_TRUE(vendor);
    Package holding = package;
    holding.program = "signature.bin";
    const std::string bytes = signing::fixtures::packageHoldingItsSignature(
        holding, signing::SigningSettings::pkcs12(fixture("vendor.pfx"), fixture("password.txt")));
    writePackageBytes(bytes);
    const auto signatureSize = static_cast<std::int64_t>(bytes[bytes.size() - 4] & 0xFF) |
                               static_cast<std::int64_t>(bytes[bytes.size() - 3] & 0xFF) << 8;
    const auto signedSize = static_cast<std::int64_t>(bytes.size()) - 12 - signatureSize;
    EXPECT_FALSE(installIt());
    const std::string error = "SetupData.vtz was changed or damaged after it was signed (its signature covers " +
                              std::to_string(signedSize) + " bytes, but its compressed data ends after " +
                              std::to_string(bytes.size() - 12) + "), and nothing was installed." + kDownloadAgain;
    EXPECT_EQ(state.log.lines(), (std::vector<std::string>{" Unpacking compressed data .. ", " ERROR: " + error}));
    EXPECT_FALSE(std::filesystem::exists(folder() + "\\signature.bin"));
    expectUntouched();
}

// The check's verdict is a state: a refusal is raised again by every later look, and an
// accepted package stays accepted.
TEST_F(SignedPackageTest, TheVerdictIsRaisedAgainByEveryLook) {
    ASSERT_TRUE(vendor);
    const std::string refusal = "SetupData.vtz was signed by \"Other Publisher\", not by \"Throwaway Vendor\", who "
                                "signed SETUP.EXE, and nothing was installed." + std::string(kDownloadAgain);
    writePackageBytes(packageBytes(Signer::Other));
    {
        HeldPackage held(packagePath(), host);
        PackageSignatureCheck check(held, vendor, host);
        EXPECT_EQ(check.state(), PackageSignatureCheck::State::Unchecked);
        EXPECT_EQ(errorOf([&] { check.require(); }), refusal);
        EXPECT_EQ(check.state(), PackageSignatureCheck::State::Refused);
        EXPECT_EQ(errorOf([&] { check.require(); }), refusal);
        EXPECT_EQ(errorOf([&] { check.require(std::int64_t{0}); }), refusal);
    }
    writePackageBytes(packageBytes(Signer::Vendor));
    {
        HeldPackage held(packagePath(), host);
        PackageSignatureCheck check(held, vendor, host);
        check.require();
        EXPECT_EQ(check.state(), PackageSignatureCheck::State::Accepted);
        check.require();
        EXPECT_EQ(check.state(), PackageSignatureCheck::State::Accepted);
        PackageSignatureCheck unsignedInstaller(held, std::nullopt, host);
        EXPECT_EQ(unsignedInstaller.state(), PackageSignatureCheck::State::UnsignedInstaller);
        unsignedInstaller.require();
    }
}

// A package that cannot be read for its check is told so, with the system's text, not as
// changed after signing.
TEST_F(SignedPackageTest, APackageThatCannotBeReadIsToldSo) {
    ASSERT_TRUE(vendor);
    writePackageBytes(packageBytes(Signer::Vendor));
    options.packageReader = [&](std::unique_ptr<Stream> reader) -> std::unique_ptr<Stream> {
        // Its first bytes cannot be read, as on a drive that is gone: the signature's check reads
        // the package from its start.
        return std::make_unique<UnreadyPackage>(std::move(reader), packagePath(),
                                                         [](const Stream& at) { return at.position() < 16; });
    };
    EXPECT_FALSE(installIt());
    const std::string error = "SetupData.vtz could not be read for the check of its signature (Cannot read file \"" +
                              packagePath() + "\". The device is not ready), and nothing was installed." +
                              kDownloadAgain;
    EXPECT_EQ(state.log.lines(), (std::vector<std::string>{" Unpacking compressed data .. ", " ERROR: " + error}));
    expectUntouched();
}

TEST_F(SignedPackageTest, AnUnsignedInstallerTakesEveryPackage) {
    installer = signing::programSigner(fixture("installer.exe"));
    ASSERT_FALSE(installer);
    for (const Signer signer : {Signer::None, Signer::Vendor, Signer::Other}) {
        SCOPED_TRACE(static_cast<int>(signer));
        make("old.tmp", "obsolete");
        make("bin\\Vantrim.exe", "version 1");
        writePackageBytes(packageBytes(signer));
        ASSERT_TRUE(installIt()) << state.log.back();
        expectInstalled();
    }
}

// With the backup box ticked the refusal comes before the backup: the earlier archive stays.
TEST_F(SignedPackageTest, ARefusedPackageComesBeforeTheBackup) {
    ASSERT_TRUE(vendor);
    host.backup = true;
    writeArchiveBytes("the earlier archive");
    writePackageBytes(packageBytes(Signer::Other));
    installCommand(state, host, dir.path() + "\\", options);
    EXPECT_EQ(archiveBytes(), "the earlier archive");
    expectUntouched();
    const std::string error =
        std::string("SetupData.vtz was signed by \"Other Publisher\", not by \"Throwaway Vendor\", who signed "
                    "SETUP.EXE, and nothing was installed.") + kDownloadAgain;
    EXPECT_EQ(host.only("notice"), (std::vector<std::string>{"notice ERROR: " + error,
                                                             "notice Installation FAILED. Unknown problem occured."}));
    EXPECT_EQ(state.log.lines(), (std::vector<std::string>{" Unpacking compressed data .. ", " ERROR: " + error}));
}

} // namespace
} // namespace vantrim::testing
