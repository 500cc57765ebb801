#pragma once
// A signed installer installs only what its own publisher signed: the package beside it could
// have been put there by anyone who can write to the customer's download folder.
#include <atomic>
#include <cstdint>
#include <exception>
#include <future>
#include <optional>

#include "engine/host.h"
#include "engine/install/cabinet_pass.h"
#include "signing/package_acceptance.h"

namespace vantrim {

// With a signed installer, refuses a package that carries no signature, whose signature does
// not verify over its bytes, is not in its one form, was made with another key or carries a
// certificate that its key did not make, or whose cabinet does not end where its signed bytes
// end, with the error that says which and what to do. An unsigned installer (a developer's
// build) takes any package without reading it. A package that cannot be read is reported as
// such, with the system's reason.
//
// The trailer is read at once: a package without a signature, or with a damaged trailer, is
// refused as the check begins. The signature itself is checked over all the package's bytes
// on a thread of its own, through a reader of the held package, while the first pass decodes the
// cabinet (hashing a large package takes a while: some 0.7 s for 150 MiB under Wine); the
// verdict is waited for before the first pass's findings are acted on, and before anything on
// a disk changes.
class PackageSignatureCheck {
public:
    enum class State {
        UnsignedInstaller,   // nothing to check: any package is taken
        Unchecked,           // the check runs, or its read failed
        Accepted,
        Refused,
    };

    PackageSignatureCheck(HeldPackage& package, std::optional<signing::Certificate> installerSigner, Host& host);
    // Stops the thread's reading at its next piece, when the check was not waited for.
    ~PackageSignatureCheck();
    PackageSignatureCheck(const PackageSignatureCheck&) = delete;
    PackageSignatureCheck& operator=(const PackageSignatureCheck&) = delete;

    // Waits for the verdict, letting window messages run, and raises the refusal unless the
    // package is accepted; with `cabinetEnd`, where the first pass found the cabinet's
    // compressed data to end (from the package's start), also unless its signed bytes end
    // there. A refusal, or a read that failed, is raised again by every later call.
    void require(std::optional<std::int64_t> cabinetEnd = std::nullopt);
    State state() const { return state_; }

private:
    void decide(signing::PackageJudgement judgement);

    State state_ = State::UnsignedInstaller;
    std::optional<signing::Certificate> installerSigner_;
    Host& host_;
    std::atomic<bool> stopping_{false};
    std::future<signing::PackageJudgement> running_;   // while the thread checks
    signing::PackageJudgement judgement_;
    std::exception_ptr unreadable_;                     // the read that failed, as the user is told it
};

} // namespace vantrim
