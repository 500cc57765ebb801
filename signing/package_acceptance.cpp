/*
 * Decides whether a package is accepted, in a fixed order. The trailer, found from the package's
 * end, can give Unsigned or NotVerified on its own. Otherwise the signature is read, its shape is
 * checked, and it is verified over the bytes from the start up to the signed size. judgePackage
 * then compares the verified signer with the installer's. judgeCabinetEnd runs once the cabinet is
 * decoded and uses the signed size that the judgement carries.
 */
#include "signing/package_acceptance.h"

#include <variant>

#include "formats/error.h"
#include "formats/package_signature.h"
#include "signing/signature_shape.h"

namespace vantrim::signing {
namespace {

// Appended to every message, so that each refusal ends with what the user should do.
constexpr const char* kDownloadAgain = "Download both SETUP.EXE and SetupData.vtz again from the vendor.";
constexpr const char* kChangedAfterSigning = "its signature does not match its bytes";
constexpr const char* kCertificateChanged =
    "the certificate in its signature is neither the one that signed SETUP.EXE nor one certified by its key";

// A NotVerified judgement with no signer and the default signed size of -1, so judgeCabinetEnd
// leaves it unchanged.
PackageJudgement refused(std::string detail) { return {Verdict::NotVerified, std::nullopt, std::move(detail)}; }

// Where the signature lies, or the verdict when the trailer alone gives one. A read that fails
// is no verdict: its error passes on.
std::variant<SignaturePlace, PackageJudgement> readTrailer(Stream& package) {
    try {
        // Having no signature place means the package is Unsigned. Only SignatureTrailerError
        // becomes a refusal; any other read error passes to the caller.
        if (const std::optional<SignaturePlace> place = findSignature(package)) return *place;
        return PackageJudgement{Verdict::Unsigned, std::nullopt, {}};
    } catch (const SignatureTrailerError& e) {
        return refused(e.message());
    }
}

} // namespace

std::optional<PackageJudgement> trailerJudgement(Stream& package) {
    std::variant<SignaturePlace, PackageJudgement> trailer = readTrailer(package);
    // A judgement here is Unsigned or NotVerified; a trailer that still holds a signature to check
    // gives nothing.
    if (auto* refused = std::get_if<PackageJudgement>(&trailer)) return std::move(*refused);
    return std::nullopt;
}

PackageJudgement readPackageSignature(Stream& package) {
    std::variant<SignaturePlace, PackageJudgement> trailer = readTrailer(package);
    if (auto* refused = std::get_if<PackageJudgement>(&trailer)) return std::move(*refused);
    const SignaturePlace place = std::get<SignaturePlace>(trailer);
    const std::vector<std::uint8_t> signature = readSignature(package, place);
    const std::variant<SignatureShape, std::string> shape = signatureShape(signature);
    if (const auto* fault = std::get_if<std::string>(&shape)) return refused(*fault);
    package.seek(0);
    PackageJudgement judgement;
    judgement.signer = verifiedSigner(package, place.signedSize, signature);
    // When no signer comes back, the signature does not verify over the first signedSize bytes, so
    // any changed byte before it is refused here.
    if (!judgement.signer) return refused(kChangedAfterSigning);
    judgement.signedSize = place.signedSize;
    return judgement;
}

PackageJudgement judgePackage(Stream& package, const std::optional<Certificate>& installerSigner) {
    // An unsigned installer accepts any package without reading it. The default judgement is
    // Accepted with signedSize -1, which judgeCabinetEnd skips.
    if (!installerSigner) return {};
    PackageJudgement judgement = readPackageSignature(package);
    if (judgement.verdict != Verdict::Accepted) return judgement;
    // The signer is kept so that refusalText can name the certificate that signed it.
    if (!samePublicKey(*judgement.signer, *installerSigner)) {
        judgement.verdict = Verdict::OtherSigner;
    } else if (judgement.signer->der != installerSigner->der && !certifiedBy(*judgement.signer, *installerSigner)) {
        // The same key, but a certificate that nobody with that key made: changed in the
        // signature, where the signature value does not cover it.
        judgement = refused(kCertificateChanged);
    }
    return judgement;
}

void judgeCabinetEnd(PackageJudgement& judgement, std::int64_t cabinetEnd) {
    // Example: with a signed size of 5000, a cabinet end of 5000 keeps the verdict, while 4990
    // refuses it and names both numbers.
    if (judgement.verdict != Verdict::Accepted || judgement.signedSize < 0 || cabinetEnd == judgement.signedSize) return;
    judgement = refused("its signature covers " + std::to_string(judgement.signedSize) +
                        " bytes, but its compressed data ends after " + std::to_string(cabinetEnd));
}

std::string unreadableText(const std::string& readError) {
    return "SetupData.vtz could not be read for the check of its signature (" + readError +
           "), and nothing was installed. " + kDownloadAgain;
}

std::string refusalText(const PackageJudgement& judgement, const Certificate& installerSigner) {
    const std::string publisher = "\"" + installerSigner.subject + "\"";
    switch (judgement.verdict) {
    case Verdict::Accepted: return {};
    case Verdict::Unsigned:
        return "SetupData.vtz carries no signature, but SETUP.EXE was signed by " + publisher +
               ": the package may not come from that publisher, and nothing was installed. " + kDownloadAgain;
    case Verdict::NotVerified:
        return "SetupData.vtz was changed or damaged after it was signed (" + judgement.detail +
               "), and nothing was installed. " + kDownloadAgain;
    case Verdict::OtherSigner:
        // A certificate may borrow the publisher's name; only its key tells them apart.
        if (judgement.signer->subject == installerSigner.subject)
            return "SetupData.vtz was signed by a certificate named " + publisher +
                   " like the one that signed SETUP.EXE, but with another key, and nothing was installed. " +
                   kDownloadAgain;
        // OtherSigner is only set after verification, so signer holds a value here.
        return "SetupData.vtz was signed by \"" + judgement.signer->subject + "\", not by " + publisher +
               ", who signed SETUP.EXE, and nothing was installed. " + kDownloadAgain;
    }
    return {};
}

} // namespace vantrim::signing
