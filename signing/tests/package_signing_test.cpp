// The signing library of this system (CryptoAPI under Wine, OpenSSL natively) against
// certificates, programs and a signature made by openssl and osslsigncode
// (make_signing_fixtures.py, whose folder VANTRIM_SIGNING_FIXTURES names).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "formats/memory_stream.h"
#include "formats/package.h"
#include "formats/package_signature.h"
#include "formats/tests/error_of.h"
#include "signing/package_acceptance.h"
#include "signing/package_signing.h"

namespace vantrim::signing {
namespace {

using testing::errorOf;

std::string fixture(const std::string& name) {
    const char* folder = std::getenv("VANTRIM_SIGNING_FIXTURES");
    return std::string(folder ? folder : ".") + "/" + name;
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

SigningSettings settings(const std::string& pfx) { return {fixture(pfx), fixture("password.txt")}; }

std::vector<std::uint8_t> unsignedPackage() {
    Package p;
    p.head = {"MV Nordlys", "{program files}\\Vantrim"};
    p.program = "bin\\Vantrim.exe";
    p.shortcut = "Vantrim.exe";
    p.entries = {{0, "bin", "Vantrim.exe", 0x52A76841, std::vector<std::uint8_t>(300000, 'v')}};
    MemoryStream out;
    writePackage(out, p);
    const std::string text = out.text();
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> signedPackage(const std::vector<std::uint8_t>& bytes, const std::string& pfx) {
    MemoryStream out{std::span<const std::uint8_t>(bytes)};
    const std::vector<std::uint8_t> signature = signDetached(out, out.size(), settings(pfx));
    out.seek(out.size());
    appendSignature(out, signature);
    const std::string text = out.text();
    return {text.begin(), text.end()};
}

TEST(PackageSigning, SignatureOfTheOpensslCommandVerifiesAndNamesItsSigner) {
    const auto content = fileBytes(fixture("content.bin"));
    const auto signature = fileBytes(fixture("content.p7s"));
    ASSERT_EQ(content.size(), 256u * 4099);
    MemoryStream stream(content);
    const auto signer = verifiedSigner(stream, stream.size(), signature);
    ASSERT_TRUE(signer);
    EXPECT_EQ(signer->subject, "Throwaway Vendor");

    // One byte more or less, or one changed, and it no longer verifies.
    auto changed = content;
    changed[1000] ^= 1;
    MemoryStream changedStream(changed);
    EXPECT_FALSE(verifiedSigner(changedStream, changedStream.size(), signature));
    EXPECT_FALSE(verifiedSigner(stream, stream.size() - 1, signature));
    auto damaged = signature;
    damaged[damaged.size() - 10] ^= 1;   // inside the signature value
    EXPECT_FALSE(verifiedSigner(stream, stream.size(), damaged));
    const std::vector<std::uint8_t> garbage = {0x30, 0x03, 1, 2, 3};
    EXPECT_FALSE(verifiedSigner(stream, stream.size(), garbage));
}

TEST(PackageSigning, ProgramSignerIsTheCertificateThatSignedIt) {
    EXPECT_FALSE(programSigner(fixture("installer.exe")));
    const auto vendor = programSigner(fixture("installer-signed.exe"));
    const auto other = programSigner(fixture("installer-other.exe"));
    ASSERT_TRUE(vendor && other);
    EXPECT_EQ(vendor->subject, "Throwaway Vendor");
    EXPECT_EQ(other->subject, "Other Publisher");
    EXPECT_FALSE(samePublicKey(*vendor, *other));
    EXPECT_TRUE(samePublicKey(*vendor, *vendor));
}

TEST(PackageSigning, ProgramWithASignatureThatCannotBeReadIsNoUnsignedProgram) {
    // Taken for unsigned, it would let a signed installer whose signature was damaged take any
    // package.
    EXPECT_EQ(errorOf([] { programSigner(fixture("installer-damaged.exe")); }),
              fixture("installer-damaged.exe") + " carries an Authenticode signature that names no signer's certificate");
}

// The content is read in pieces of 1 MiB: a signature over a part of a stream of several pieces
// is over exactly that part.
TEST(PackageSigning, SignatureOverTheStreamsFirstBytesInPieces) {
    std::vector<std::uint8_t> bytes(3 * 1024 * 1024 + 7);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
    MemoryStream stream(bytes);
    const std::int64_t signedSize = 2 * 1024 * 1024 + 1;
    const auto signature = signDetached(stream, signedSize, settings("vendor.pfx"));
    const auto signer = verifiedSigner(stream, signedSize, signature);
    ASSERT_TRUE(signer);
    EXPECT_EQ(signer->subject, "Throwaway Vendor");
    EXPECT_FALSE(verifiedSigner(stream, stream.size(), signature));
    bytes[signedSize - 1] ^= 1;
    MemoryStream changed(bytes);
    EXPECT_FALSE(verifiedSigner(changed, signedSize, signature));
}

// A signer's name as the program shows it: UTF-8 on Linux; on Windows the system's code page,
// in which SETUP.EXE's notices and log are written (Windows-1252 under the tests' Wine).
TEST(PackageSigning, SignerNamedBeyondAsciiInTheProgramsOwnCharacters) {
    MemoryStream content(std::string(1000, 'c'));
    const auto signer = verifiedSigner(content, content.size(), signDetached(content, content.size(), settings("nordic.pfx")));
    ASSERT_TRUE(signer);
#ifdef _WIN32
    EXPECT_EQ(signer->subject, "Rederi \xC6r\xF8");
#else
    EXPECT_EQ(signer->subject, "Rederi \xC3\x86r\xC3\xB8");
#endif
}

TEST(PackageSigning, SigningFailuresNameTheSettingNeverThePassword) {
    std::ofstream(fixture("wrong-password.txt")) << "not the password\n";
    std::ofstream(fixture("not-a-certificate.pfx")) << "-----BEGIN NOTHING-----\n";
    const std::vector<std::uint8_t> content(100, 'c');
    const struct {
        const char* name;
        SigningSettings settings;
        std::string error;
    } cases[] = {
        {"wrong password", {fixture("vendor.pfx"), fixture("wrong-password.txt")},
         "the certificate " + fixture("vendor.pfx") + " could not be opened with the password in " +
             fixture("wrong-password.txt") + " (wrong password, or not a PKCS#12 file with a private key)"},
        {"not a certificate", {fixture("not-a-certificate.pfx"), fixture("password.txt")},
         "the certificate " + fixture("not-a-certificate.pfx") + " could not be opened with the password in " +
             fixture("password.txt") + " (wrong password, or not a PKCS#12 file with a private key)"},
        {"certificate missing", {fixture("missing.pfx"), fixture("password.txt")},
         "cannot read the certificate " + fixture("missing.pfx") + " (SIGN_CERT)"},
        {"password file missing", {fixture("vendor.pfx"), fixture("missing.txt")},
         "cannot read the password file " + fixture("missing.txt") + " (SIGN_PASSWORD_FILE)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(content);
        EXPECT_EQ(errorOf([&] { signDetached(stream, stream.size(), c.settings); }), c.error);
    }
}

// Every package against a signed and an unsigned installer, in the order in which the checks
// run: the package's signature, whether it verifies, then its signer.
TEST(PackageAcceptance, VerdictForEveryPackageAndInstaller) {
    const auto plain = unsignedPackage();
    const auto vendor = signedPackage(plain, "vendor.pfx");
    const std::size_t signatureStart = plain.size();
    const auto changedAt = [&](std::size_t offset) {
        auto bytes = vendor;
        bytes[offset] ^= 0x01;
        return bytes;
    };
    const auto installer = programSigner(fixture("installer-signed.exe"));
    ASSERT_TRUE(installer);
    const struct {
        const char* name;
        std::vector<std::uint8_t> package;
        Verdict verdict;
        const char* detail;
    } cases[] = {
        {"signed by the installer's publisher", vendor, Verdict::Accepted, ""},
        {"signed by a renewed certificate of the same key", signedPackage(plain, "renewed.pfx"), Verdict::Accepted, ""},
        {"unsigned", plain, Verdict::Unsigned, ""},
        {"signed by another publisher", signedPackage(plain, "other.pfx"), Verdict::OtherSigner, ""},
        {"a byte of the head changed", changedAt(5), Verdict::NotVerified, "its signature does not match its bytes"},
        {"a byte of the cabinet changed", changedAt(signatureStart / 2), Verdict::NotVerified,
         "its signature does not match its bytes"},
        {"a byte of the signature changed", changedAt(vendor.size() - 12 - 20), Verdict::NotVerified,
         "its signature does not match its bytes"},
        {"a byte of the trailer's length changed", changedAt(vendor.size() - 3), Verdict::NotVerified,
         "the signature is not one whole DER structure of the "},
        {"a byte of the trailer's magic text changed (read as unsigned)", changedAt(vendor.size() - 12),
         Verdict::Unsigned, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(c.package);
        const PackageJudgement judgement = judgePackage(stream, installer);
        EXPECT_EQ(judgement.verdict, c.verdict);
        EXPECT_TRUE(judgement.detail.starts_with(c.detail)) << judgement.detail;
        // An unsigned installer, a developer's build, takes every package.
        MemoryStream again(c.package);
        EXPECT_EQ(judgePackage(again, std::nullopt).verdict, Verdict::Accepted);
    }
}

TEST(PackageAcceptance, RefusalTextsSayWhichCheckFailedAndWhatToDo) {
    const Certificate installer{{}, "Throwaway Vendor"};
    EXPECT_EQ(refusalText({Verdict::Unsigned, std::nullopt, ""}, installer),
              "SetupData.vtz carries no signature, but SETUP.EXE was signed by \"Throwaway Vendor\": the package may "
              "not come from that publisher, and nothing was installed. Download both SETUP.EXE and SetupData.vtz "
              "again from the vendor.");
    EXPECT_EQ(refusalText({Verdict::NotVerified, std::nullopt, "its signature does not match its bytes"}, installer),
              "SetupData.vtz was changed or damaged after it was signed (its signature does not match its bytes), "
              "and nothing was installed. Download both SETUP.EXE and SetupData.vtz again from the vendor.");
    EXPECT_EQ(refusalText({Verdict::OtherSigner, Certificate{{}, "Other Publisher"}, ""}, installer),
              "SetupData.vtz was signed by \"Other Publisher\", not by \"Throwaway Vendor\", who signed SETUP.EXE, "
              "and nothing was installed. Download both SETUP.EXE and SetupData.vtz again from the vendor.");
    EXPECT_EQ(refusalText({Verdict::OtherSigner, Certificate{{}, "Throwaway Vendor"}, ""}, installer),
              "SetupData.vtz was signed by a certificate named \"Throwaway Vendor\" like the one that signed "
              "SETUP.EXE, but with another key, and nothing was installed. Download both SETUP.EXE and SetupData.vtz "
              "again from the vendor.");
}

} // namespace
} // namespace vantrim::signing
