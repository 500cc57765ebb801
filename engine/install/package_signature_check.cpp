#include "engine/install/package_signature_check.h"

#include "engine/backup/stoppable_stream.h"
#include "formats/error.h"

namespace vantrim {
namespace {

void refuse(const signing::PackageJudgement& judgement, const signing::Certificate& installerSigner) {
    if (judgement.verdict != signing::Verdict::Accepted)
        throw Error(signing::refusalText(judgement, installerSigner));
}

} // namespace

PackageSignatureCheck::PackageSignatureCheck(HeldPackage& package, std::optional<signing::Certificate> installerSigner,
                                             Host& host)
    : installerSigner_(std::move(installerSigner)), host_(host) {
    if (!installerSigner_) return;
    if (const std::optional<signing::PackageJudgement> refused = signing::trailerJudgement(package.file()))
        refuse(*refused, *installerSigner_);
    judgement_ = std::async(std::launch::async, [reader = package.reader(), signer = *installerSigner_,
                                                 &stopping = stopping_] {
        StoppableSource stoppable(*reader, stopping);
        return signing::judgePackage(stoppable, signer);
    });
}

PackageSignatureCheck::~PackageSignatureCheck() {
    stopping_ = true;
    if (judgement_.valid()) judgement_.wait();
}

void PackageSignatureCheck::require() {
    if (!judgement_.valid()) return;
    while (judgement_.wait_for(kMessageWait) != std::future_status::ready) host_.pumpMessages();
    const signing::PackageJudgement judgement = judgement_.get();
    host_.pumpMessages();
    refuse(judgement, *installerSigner_);
}

} // namespace vantrim
