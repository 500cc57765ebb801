/*
 * Runs the package signature check beside the first pass. The constructor judges the trailer at
 * once and raises on its refusal; otherwise it starts a task that judges all the package's bytes
 * through its own reader. require waits for that task, keeps its verdict through decide, and may
 * add the cabinet-end test. The destructor stops the task and waits for it, since the task holds a
 * reference to stopping_.
 */
#include "engine/install/package_signature_check.h"

#include "engine/backup/stoppable_stream.h"
#include "formats/error.h"

namespace vantrim {
namespace {

// What the reading gives, or the read's failure as the user is told it.
template <typename Judge>
auto readingFor(Judge&& judge) {
    try {
        // Any read error is replaced by the unreadable-package text built from its message, so the
        // user sees one form of read failure.
        return judge();
    } catch (const Error& e) {
        throw Error(signing::unreadableText(e.message()));
    }
}

} // namespace

PackageSignatureCheck::PackageSignatureCheck(HeldPackage& package, std::optional<signing::Certificate> installerSigner,
                                             Host& host)
    : installerSigner_(std::move(installerSigner)), host_(host) {
    if (!installerSigner_) return;
    state_ = State::Unchecked;
    if (const std::optional<signing::PackageJudgement> refused =
            readingFor([&] { return signing::trailerJudgement(package.file()); })) {
        decide(*refused);
        require();
    }
    running_ = std::async(std::launch::async, [reader = package.reader(), signer = *installerSigner_,
                                               &stopping = stopping_] {
        StoppableSource stoppable(*reader, stopping);
        return readingFor([&] { return signing::judgePackage(stoppable, signer); });
    });
}

PackageSignatureCheck::~PackageSignatureCheck() {
    stopping_ = true;
    if (running_.valid()) running_.wait();
}

void PackageSignatureCheck::decide(signing::PackageJudgement judgement) {
    judgement_ = std::move(judgement);
    state_ = judgement_.verdict == signing::Verdict::Accepted ? State::Accepted : State::Refused;
}

void PackageSignatureCheck::require(std::optional<std::int64_t> cabinetEnd) {
    if (state_ == State::UnsignedInstaller) return;
    if (state_ == State::Unchecked) {
        // A future's get works only once, so a failed read is kept in unreadable_ and raised again
        // by later calls, while the state stays Unchecked.
        if (unreadable_) std::rethrow_exception(unreadable_);
        while (running_.wait_for(kMessageWait) != std::future_status::ready) host_.pumpMessages();
        try {
            decide(running_.get());
        } catch (const Error&) {
            unreadable_ = std::current_exception();
            throw;
        }
        host_.pumpMessages();
    }
    if (state_ == State::Accepted && cabinetEnd) decide([&] {
        signing::PackageJudgement judgement = judgement_;
        signing::judgeCabinetEnd(judgement, *cabinetEnd);
        return judgement;
    }());
    if (state_ != State::Accepted) throw Error(signing::refusalText(judgement_, *installerSigner_));
}

} // namespace vantrim
