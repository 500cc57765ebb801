#pragma once
// Whether an installer takes a package: an unsigned installer (a developer's build) takes any
// package; a signed one only a package whose signature verifies over its bytes and whose signer
// has the installer's signer's public key. SETUP.EXE refuses, and `vtzpack verify` fails, on
// exactly the same verdicts, checked in this order.
#include <optional>
#include <string>

#include "formats/stream.h"
#include "signing/package_signing.h"

namespace vantrim::signing {

enum class Verdict {
    Accepted,
    Unsigned,      // the package carries no signature
    NotVerified,   // its trailer or signature is damaged, or its bytes changed after signing
    OtherSigner,   // it verifies, but another certificate signed it
};

struct PackageJudgement {
    Verdict verdict = Verdict::Accepted;
    std::optional<Certificate> signer;   // the package's, once its signature verified
    std::string detail;                  // why a trailer was refused
};

// The verdict that the package's trailer alone gives, read from its end: Unsigned, or
// NotVerified for a damaged trailer; nothing when it holds a signature, still to be checked.
std::optional<PackageJudgement> trailerJudgement(Stream& package);

// Reads the package once, from its start.
PackageJudgement judgePackage(Stream& package, const std::optional<Certificate>& installerSigner);

// The package's signature as `vtzpack list` shows it: its signer when it verifies.
PackageJudgement readPackageSignature(Stream& package);

// What the user is told when an installer refuses the package, and what to do.
std::string refusalText(const PackageJudgement& judgement, const Certificate& installerSigner);

} // namespace vantrim::signing
