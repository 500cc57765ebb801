#include "engine/install/package_signature_check.h"

#include "formats/error.h"
#include "signing/package_acceptance.h"

namespace vantrim {

void requireAcceptedPackage(Stream& package, const std::optional<signing::Certificate>& installerSigner, Host& host) {
    if (!installerSigner) return;
    const signing::PackageJudgement judgement = signing::judgePackage(package, installerSigner);
    host.pumpMessages();
    if (judgement.verdict != signing::Verdict::Accepted) throw Error(signing::refusalText(judgement, *installerSigner));
}

} // namespace vantrim
