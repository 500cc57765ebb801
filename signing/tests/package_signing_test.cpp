// The signing library of this system (CryptoAPI under Wine, OpenSSL natively) against
// certificates, programs and a signature made by openssl and osslsigncode
// (make_signing_fixtures.py, whose folder VANTRIM_SIGNING_FIXTURES names).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <variant>
#include <iterator>

#include "formats/error.h"
#include "formats/inflate_stream.h"
#include "formats/memory_stream.h"
#include "formats/package.h"
#include "formats/package_signature.h"
#include "formats/tests/error_of.h"
#include "signing/package_acceptance.h"
#include "signing/package_signing.h"
#include "signing/tests/fixture_files.h"
#include "signing/signature_shape.h"
#include "signing/tests/signed_package_bytes.h"

namespace vantrim::signing {
namespace {

using testing::errorOf;

using fixtures::fileBytes;
using fixtures::fixture;

SigningSettings settings(const std::string& pfx, const std::string& passwordFile = "password.txt") {
    return SigningSettings::pkcs12(fixture(pfx), fixture(passwordFile));
}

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

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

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

// A package signed with each kind of key verifies and names its signer. (Wine's PKCS#12 import
// takes no ECDSA key, so vtzpack.exe signs with ECDSA only from the certificate store or through
// a signing service there.)
TEST(PackageSigning, EachKindOfKeySigns) {
    const struct {
        const char* pfx;
        const char* signer;
    } cases[] = {
        {"vendor.pfx", "Throwaway Vendor"},
#ifndef _WIN32
        {"ecdsa-p256.pfx", "Throwaway Vendor P-256"},
        {"ecdsa-p384.pfx", "Throwaway Vendor P-384"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pfx);
        MemoryStream package(text(signedPackage(unsignedPackage(), c.pfx)));
        const PackageJudgement judgement = readPackageSignature(package);
        ASSERT_EQ(judgement.verdict, Verdict::Accepted) << judgement.detail;
        EXPECT_EQ(judgement.signer->subject, c.signer);
    }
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
        {"wrong password", settings("vendor.pfx", "wrong-password.txt"),
         "the certificate " + fixture("vendor.pfx") + " could not be opened with the password in " +
             fixture("wrong-password.txt") + " (wrong password, or not a PKCS#12 file with a private key)"},
        {"not a certificate", settings("not-a-certificate.pfx"),
         "the certificate " + fixture("not-a-certificate.pfx") + " could not be opened with the password in " +
             fixture("password.txt") + " (wrong password, or not a PKCS#12 file with a private key)"},
        {"certificate missing", settings("missing.pfx"),
         "cannot read the certificate " + fixture("missing.pfx") + " (SIGN_CERT)"},
        {"password file missing", settings("vendor.pfx", "missing.txt"),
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


// Every byte of the trailer counts: changed anywhere, in the certificate that the signature
// value does not cover as much as in the signature value, the package is refused.
TEST(PackageAcceptance, AByteChangedAnywhereInTheTrailerIsRefused) {
    const auto plain = unsignedPackage();
    const std::string vendor = text(signedPackage(plain, "vendor.pfx"));
    const auto installer = programSigner(fixture("installer-signed.exe"));
    ASSERT_TRUE(installer);
    MemoryStream unchanged(vendor);
    ASSERT_EQ(judgePackage(unchanged, installer).verdict, Verdict::Accepted);
    const auto places = fixtures::trailerPlaces(vendor, static_cast<std::int64_t>(plain.size()), installer->der);
    ASSERT_GE(places.size(), 20u);
    for (const auto& place : places) {
        SCOPED_TRACE(place.name + " at " + std::to_string(place.offset));
        std::string changed = vendor;
        changed[static_cast<std::size_t>(place.offset)] ^= 0x01;
        MemoryStream stream(changed);
        const PackageJudgement judgement = judgePackage(stream, installer);
        EXPECT_EQ(judgement.verdict, place.readAsUnsigned ? Verdict::Unsigned : Verdict::NotVerified) << judgement.detail;
    }
}

// Why a changed byte is refused, for the places where the signature value alone would not tell.
TEST(PackageAcceptance, ChangesOutsideTheSignatureValueSayWhatChanged) {
    const auto plain = unsignedPackage();
    const std::string vendor = text(signedPackage(plain, "vendor.pfx"));
    const auto installer = programSigner(fixture("installer-signed.exe"));
    ASSERT_TRUE(installer);
    const auto signatureStart = static_cast<std::int64_t>(plain.size());
    const auto cert = static_cast<std::int64_t>(vendor.find(text(installer->der)));
    const struct {
        const char* name;
        std::int64_t offset;
        std::uint8_t mask;
        const char* detail;
    } cases[] = {
        {"the certificate's subject", cert + 135, 0x01,
         "the certificate in its signature is neither the one that signed SETUP.EXE nor one certified by its key"},
        {"the certificate's validity", cert + 95, 0x01,
         "the certificate in its signature is neither the one that signed SETUP.EXE nor one certified by its key"},
        {"the signed data's version", signatureStart + 25, 0x02, "its signature holds an unexpected version"},
        {"its digest algorithm", signatureStart + 40, 0x02, "its signature holds an unexpected digest algorithm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string changed = vendor;
        changed[static_cast<std::size_t>(c.offset)] ^= c.mask;
        MemoryStream stream(changed);
        const PackageJudgement judgement = judgePackage(stream, installer);
        EXPECT_EQ(judgement.verdict, Verdict::NotVerified);
        EXPECT_EQ(judgement.detail, c.detail);
    }
}

// The form of a signature, field by field, on the openssl command's own signature.
TEST(SignatureShape, OneCertificateOneSignerNothingUnsigned) {
    const auto signature = fileBytes(fixture("content.p7s"));
    const auto shape = signatureShape(signature);
    ASSERT_TRUE(std::holds_alternative<SignatureShape>(shape)) << std::get<std::string>(shape);
    const auto certificate = std::get<SignatureShape>(shape).certificate;
    EXPECT_EQ(std::vector<std::uint8_t>(certificate.begin(), certificate.end()),
              programSigner(fixture("installer-signed.exe"))->der);
    // A byte more after it, and a certificate appended inside (its set's length grown to hold it).
    auto longer = signature;
    longer.push_back(0);
    EXPECT_EQ(std::get<std::string>(signatureShape(longer)), "its signature holds an unexpected byte after its end");
    const std::vector<std::uint8_t> pastItsEnd = {0x30, 0x05, 0x06, 0x01};
    EXPECT_EQ(std::get<std::string>(signatureShape(pastItsEnd)), "its signature is not well-formed DER");
    EXPECT_EQ(std::get<std::string>(signatureShape({})), "its signature holds an unexpected content info");
}

// A trailer whose signed size lies inside the cabinet: the cabinet's last entry holds the
// signature itself. The signature verifies and the cabinet decodes whole; its end tells.
TEST(PackageAcceptance, SignedSizeInsideTheCabinetIsRefused) {
    Package p;
    p.head = {"MV Nordlys", "{program files}\\Vantrim"};
    p.program = "signature.bin";
    p.shortcut = "Vantrim.exe";
    const std::string package = fixtures::packageHoldingItsSignature(p, settings("vendor.pfx"));
    const auto installer = programSigner(fixture("installer-signed.exe"));
    ASSERT_TRUE(installer);
    MemoryStream stream(package);
    PackageJudgement judgement = judgePackage(stream, installer);
    ASSERT_EQ(judgement.verdict, Verdict::Accepted);
    stream.seek(0);
    skipPackageHead(stream);
    InflateStream cabinet(stream);
    cabinet.finish();
    const std::int64_t cabinetEnd = stream.position();
    EXPECT_EQ(cabinetEnd, static_cast<std::int64_t>(package.size()) - 12);
    const std::int64_t signedSize = judgement.signedSize;
    EXPECT_EQ(signedSize, static_cast<std::int64_t>(package.size()) - 12 -
                              static_cast<std::int64_t>(static_cast<std::uint8_t>(package[package.size() - 4]) |
                                                        static_cast<std::uint8_t>(package[package.size() - 3]) << 8));
    judgeCabinetEnd(judgement, cabinetEnd);
    EXPECT_EQ(judgement.verdict, Verdict::NotVerified);
    EXPECT_EQ(judgement.detail, "its signature covers " + std::to_string(signedSize) +
                                    " bytes, but its compressed data ends after " + std::to_string(cabinetEnd));

    // A package as vtzpack makes it ends its cabinet exactly there.
    const auto vendor = signedPackage(unsignedPackage(), "vendor.pfx");
    MemoryStream made(vendor);
    PackageJudgement madeJudgement = judgePackage(made, installer);
    judgeCabinetEnd(madeJudgement, static_cast<std::int64_t>(unsignedPackage().size()));
    EXPECT_EQ(madeJudgement.verdict, Verdict::Accepted);
}

// A package stream that fails every read of the byte at one offset, as a bad sector does.
class FailingStream final : public Stream {
public:
    FailingStream(std::vector<std::uint8_t> bytes, std::int64_t failsAt) : bytes_(std::move(bytes)), failsAt_(failsAt) {}
    std::size_t read(void* buffer, std::size_t n) override {
        if (position_ <= failsAt_ && failsAt_ < position_ + static_cast<std::int64_t>(n))
            throw Error("Cannot read file \"D:\\SetupData.vtz\". The device is not ready", 21);
        const std::size_t k = std::min<std::size_t>(n, bytes_.size() - static_cast<std::size_t>(position_));
        std::copy_n(bytes_.begin() + position_, k, static_cast<std::uint8_t*>(buffer));
        position_ += static_cast<std::int64_t>(k);
        return k;
    }
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return position_; }
    void seek(std::int64_t position) override { position_ = position; }
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }

private:
    std::vector<std::uint8_t> bytes_;
    std::int64_t failsAt_;
    std::int64_t position_ = 0;
};

// A read that fails is no verdict on the package: its error, with the system's text, passes on.
TEST(PackageAcceptance, AReadThatFailsIsNoVerdict) {
    const auto vendor = signedPackage(unsignedPackage(), "vendor.pfx");
    const auto installer = programSigner(fixture("installer-signed.exe"));
    ASSERT_TRUE(installer);
    // In the trailer's length, and in the package's head, which only the signature's check reads.
    for (const std::int64_t failsAt : {static_cast<std::int64_t>(vendor.size()) - 2, std::int64_t{10}}) {
        SCOPED_TRACE(failsAt);
        FailingStream stream(vendor, failsAt);
        std::uint32_t code = 0;
        EXPECT_EQ(errorOf([&] {
                      try {
                          judgePackage(stream, installer);
                      } catch (const Error& e) {
                          code = e.systemCode();
                          throw;
                      }
                  }),
                  "Cannot read file \"D:\\SetupData.vtz\". The device is not ready");
        EXPECT_EQ(code, 21u);
    }
    EXPECT_EQ(unreadableText("Cannot read file \"D:\\SetupData.vtz\". The device is not ready"),
              "SetupData.vtz could not be read for the check of its signature (Cannot read file \"D:\\SetupData.vtz\". "
              "The device is not ready), and nothing was installed. Download both SETUP.EXE and SetupData.vtz again "
              "from the vendor.");
}

TEST(SignerName, ShownWithoutControlsAndCutAfter64Characters) {
    const struct {
        std::string name, shown;
    } cases[] = {
        {"Throwaway Vendor", "Throwaway Vendor"},
        {"Throwaway\r\nVendor\x7F\t", "ThrowawayVendor"},
        {"Vendor\xC2\x85 \xE2\x80\xAEmoc.exe", "Vendor moc.exe"},   // a C1 control and a turn of direction
        {"Rederi \xC3\x86r\xC3\xB8", "Rederi \xC3\x86r\xC3\xB8"},
        {std::string(64, 'a'), std::string(64, 'a')},
        {std::string(65, 'a'), std::string(64, 'a') + "..."},
        {std::string(63, 'a') + "\xC3\x86\xC3\x86", std::string(63, 'a') + "\xC3\x86..."},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(shownSignerName(c.name), c.shown) << c.name;
}

// Under Wine, the PKCS#12 import of crypt32 leaves a key unfinished when its CRT exponent dp is
// a byte shorter than half the modulus: vtzpack.exe says so before it signs a byte. The Linux
// vtzpack signs with the same key.
TEST(PackageSigning, KeyWithAShortCrtExponent) {
    MemoryStream content(std::string(1000, 'c'));
#ifdef _WIN32
    EXPECT_EQ(errorOf([&] { signDetached(content, content.size(), settings("short-dp.pfx")); }),
              "the certificate " + fixture("short-dp.pfx") +
                  " cannot sign here: its private key, as the system imported it, makes signatures that its public key "
                  "does not verify (under Wine, a key with a CRT number a byte shorter than half its modulus is "
                  "imported so: sign with the Linux vtzpack)");
#else
    const auto signer = verifiedSigner(content, content.size(), signDetached(content, content.size(), settings("short-dp.pfx")));
    ASSERT_TRUE(signer);
    EXPECT_EQ(signer->subject, "Short Exponent");
#endif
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
