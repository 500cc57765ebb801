#pragma once
// A signed installer installs only what its own publisher signed: the package beside it could
// have been put there by anyone who can write to the customer's download folder.
#include <atomic>
#include <future>
#include <optional>

#include "engine/host.h"
#include "engine/install/cabinet_pass.h"
#include "signing/package_acceptance.h"

namespace vantrim {

// With a signed installer, refuses a package that carries no signature, whose signature does
// not verify over its bytes, or whose signer's public key is not the installer's signer's, in
// that order, with the error that says which and what to do. An unsigned installer (a
// developer's build) takes any package without reading it.
//
// The trailer is read at once: a package without a signature, or with a damaged trailer, is
// refused as the check begins. The signature itself is checked over all the package's bytes
// on a thread of its own, through a reader of the held package, while the first pass decodes the
// cabinet (hashing a large package takes a while: some 0.7 s for 150 MiB under Wine); the
// verdict is waited for before the first pass's findings are acted on, and before anything on
// a disk changes.
class PackageSignatureCheck {
public:
    PackageSignatureCheck(HeldPackage& package, std::optional<signing::Certificate> installerSigner, Host& host);
    // Stops the thread's reading at its next piece, when the check was not waited for.
    ~PackageSignatureCheck();
    PackageSignatureCheck(const PackageSignatureCheck&) = delete;
    PackageSignatureCheck& operator=(const PackageSignatureCheck&) = delete;

    // Waits for the verdict, letting window messages run, and raises the refusal unless the
    // package is accepted.
    void require();

private:
    std::optional<signing::Certificate> installerSigner_;
    Host& host_;
    std::atomic<bool> stopping_{false};
    std::future<signing::PackageJudgement> judgement_;
};

} // namespace vantrim
