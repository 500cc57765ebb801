#include "signing/package_acceptance.h"

#include <variant>

#include "formats/error.h"
#include "formats/package_signature.h"

namespace vantrim::signing {
namespace {

constexpr const char* kDownloadAgain = "Download both SETUP.EXE and SetupData.vtz again from the vendor.";
constexpr const char* kChangedAfterSigning = "its signature does not match its bytes";

// Where the signature lies, or the verdict when the trailer alone gives one.
std::variant<SignaturePlace, PackageJudgement> readTrailer(Stream& package) {
    try {
        if (const std::optional<SignaturePlace> place = findSignature(package)) return *place;
        return PackageJudgement{Verdict::Unsigned, std::nullopt, {}};
    } catch (const Error& e) {
        return PackageJudgement{Verdict::NotVerified, std::nullopt, e.message()};
    }
}

} // namespace

std::optional<PackageJudgement> trailerJudgement(Stream& package) {
    std::variant<SignaturePlace, PackageJudgement> trailer = readTrailer(package);
    if (auto* refused = std::get_if<PackageJudgement>(&trailer)) return std::move(*refused);
    return std::nullopt;
}

PackageJudgement readPackageSignature(Stream& package) {
    std::variant<SignaturePlace, PackageJudgement> trailer = readTrailer(package);
    if (auto* refused = std::get_if<PackageJudgement>(&trailer)) return std::move(*refused);
    const SignaturePlace place = std::get<SignaturePlace>(trailer);
    const std::vector<std::uint8_t> signature = readSignature(package, place);
    package.seek(0);
    PackageJudgement judgement;
    judgement.signer = verifiedSigner(package, place.signedSize, signature);
    if (!judgement.signer) return {Verdict::NotVerified, std::nullopt, kChangedAfterSigning};
    return judgement;
}

PackageJudgement judgePackage(Stream& package, const std::optional<Certificate>& installerSigner) {
    if (!installerSigner) return {};
    PackageJudgement judgement = readPackageSignature(package);
    if (judgement.verdict == Verdict::Accepted && !samePublicKey(*judgement.signer, *installerSigner))
        judgement.verdict = Verdict::OtherSigner;
    return judgement;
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
        return "SetupData.vtz was signed by \"" + judgement.signer->subject + "\", not by " + publisher +
               ", who signed SETUP.EXE, and nothing was installed. " + kDownloadAgain;
    }
    return {};
}

} // namespace vantrim::signing
