// Packages signed with ECDSA keys on the curves P-256 and P-384, as certificate authorities issue
// them for code signing, checked by this system's library against signatures that the openssl
// command made (make_signing_fixtures.py), and the two forms of an ECDSA value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "formats/memory_stream.h"
#include "formats/package_signature.h"
#include "signing/ecdsa_value.h"
#include "signing/package_acceptance.h"
#include "signing/package_signing.h"
#include "signing/tests/fixture_files.h"

namespace vantrim::signing {
namespace {

using fixtures::fileBytes;
using fixtures::fixture;

// The small fixture's bytes with the signature and its trailer after them, as a package holds
// its signature.
std::string signedBytes(const std::string& signatureFile) {
    const std::vector<std::uint8_t> content = fileBytes(fixture("small.bin"));
    MemoryStream out{std::span<const std::uint8_t>(content)};
    out.seek(out.size());
    appendSignature(out, fileBytes(fixture(signatureFile)));
    return out.text();
}

TEST(EcdsaSignature, OpensslSignaturesVerifyAndNameTheirSigner) {
    const struct {
        const char* signature;
        const char* signer;
    } cases[] = {
        {"small-ecdsa-p256.p7s", "Throwaway Vendor P-256"},
        {"small-ecdsa-p384.p7s", "Throwaway Vendor P-384"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        MemoryStream package(signedBytes(c.signature));
        const PackageJudgement judgement = readPackageSignature(package);
        ASSERT_EQ(judgement.verdict, Verdict::Accepted) << judgement.detail;
        EXPECT_EQ(judgement.signer->subject, c.signer);
    }
}

// Every byte of an ECDSA package's signature and trailer counts: each changed in turn, the
// package is refused by an installer that the same key signed (unsigned where the trailer's
// magic text is changed, else as changed after signing).
TEST(EcdsaSignature, AByteChangedAnywhereInTheSignatureIsRefused) {
    const std::optional<Certificate> installer = programSigner(fixture("installer-ecdsa-p256.exe"));
    ASSERT_TRUE(installer);
    const std::string signedPackage = signedBytes("small-ecdsa-p256.p7s");
    MemoryStream unchanged(signedPackage);
    ASSERT_EQ(judgePackage(unchanged, installer).verdict, Verdict::Accepted);
    const std::size_t signatureStart = fileBytes(fixture("small.bin")).size();
    const std::size_t magic = signedPackage.size() - 12;
    for (std::size_t at = signatureStart; at < signedPackage.size(); ++at) {
        std::string changed = signedPackage;
        changed[at] ^= 0x01;
        MemoryStream stream(changed);
        const PackageJudgement judgement = judgePackage(stream, installer);
        const Verdict expected = at >= magic && at < magic + 8 ? Verdict::Unsigned : Verdict::NotVerified;
        EXPECT_EQ(judgement.verdict, expected) << "byte " << at - signatureStart << " of the signature";
    }
}

// An installer signed with one curve's key takes no package signed on the other curve, nor one
// signed with an RSA key, and the other way round.
TEST(EcdsaSignature, AnotherKeyIsAnotherSigner) {
    const std::optional<Certificate> ecdsa = programSigner(fixture("installer-ecdsa-p256.exe"));
    const std::optional<Certificate> rsa = programSigner(fixture("installer-signed.exe"));
    ASSERT_TRUE(ecdsa && rsa);
    MemoryStream p384(signedBytes("small-ecdsa-p384.p7s"));
    EXPECT_EQ(judgePackage(p384, ecdsa).verdict, Verdict::OtherSigner);
    MemoryStream p256(signedBytes("small-ecdsa-p256.p7s"));
    EXPECT_EQ(judgePackage(p256, rsa).verdict, Verdict::OtherSigner);
}

der::Bytes bytes(std::initializer_list<int> values) {
    der::Bytes out;
    for (const int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// The DER form of r and s is taken in exactly one way: any other bytes are refused, so that no
// second encoding of the same signature verifies.
TEST(EcdsaValue, OnlyTheShortestDerFormIsRead) {
    const struct {
        const char* name;
        der::Bytes encoded;
        std::optional<der::Bytes> sideBySide;
    } cases[] = {
        {"shortest form", bytes({0x30, 0x07, 0x02, 0x01, 0x05, 0x02, 0x02, 0x00, 0x80}),
         bytes({0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x80})},
        {"a needless leading zero", bytes({0x30, 0x08, 0x02, 0x02, 0x00, 0x05, 0x02, 0x02, 0x00, 0x80}), std::nullopt},
        {"a negative number", bytes({0x30, 0x07, 0x02, 0x01, 0x85, 0x02, 0x02, 0x00, 0x80}), std::nullopt},
        {"a number of zero bytes", bytes({0x30, 0x06, 0x02, 0x00, 0x02, 0x02, 0x00, 0x80}), std::nullopt},
        {"a number longer than the key", bytes({0x30, 0x09, 0x02, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x02, 0x00}),
         std::nullopt},
        {"a third number", bytes({0x30, 0x09, 0x02, 0x01, 0x05, 0x02, 0x01, 0x06, 0x02, 0x01, 0x07}), std::nullopt},
        {"a byte after the sequence", bytes({0x30, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x06, 0x00}), std::nullopt},
        {"a long form of a short length", bytes({0x30, 0x81, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x06}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ecdsaSideBySide(c.encoded, 4), c.sideBySide);
    }
}

// Signing services give an ECDSA value side by side (IEEE P1363) or in DER: both become the one
// DER form; a value of any other size is neither.
TEST(EcdsaValue, SideBySideBecomesDer) {
    EXPECT_EQ(ecdsaDer(bytes({0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x80}), 4),
              bytes({0x30, 0x07, 0x02, 0x01, 0x05, 0x02, 0x02, 0x00, 0x80}));
    EXPECT_EQ(ecdsaDer(bytes({0x30, 0x07, 0x02, 0x01, 0x05, 0x02, 0x02, 0x00, 0x80}), 4),
              bytes({0x30, 0x07, 0x02, 0x01, 0x05, 0x02, 0x02, 0x00, 0x80}));
    EXPECT_EQ(ecdsaDer(bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}), 4), std::nullopt);
}

} // namespace
} // namespace vantrim::signing
