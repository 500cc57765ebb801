#pragma once
// Whether an installer takes a package: an unsigned installer (a developer's build) takes any
// package; a signed one only a package of which every byte is what the installer's publisher
// signed: its signature in the one form that a package signature has, verifying over all the
// bytes before it, made with the installer's signer's public key, carrying the installer's
// signer's certificate or one that its key certified, and its cabinet's compressed data ending
// exactly where the signed bytes end. SETUP.EXE refuses, and `vtzpack verify` fails, on
// exactly the same verdicts, checked in this order. A package that cannot be read is no
// verdict: the read's error passes to the caller.
#include <cstdint>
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
    std::int64_t signedSize = -1;        // the bytes that its signature covers, once it verified
};

// The verdict that the package's trailer alone gives, read from its end: Unsigned, or
// NotVerified for a damaged trailer; nothing when it holds a signature, still to be checked.
std::optional<PackageJudgement> trailerJudgement(Stream& package);

// Reads the package once, from its start.
PackageJudgement judgePackage(Stream& package, const std::optional<Certificate>& installerSigner);

// The package's signature as `vtzpack list` shows it: its signer when it verifies.
PackageJudgement readPackageSignature(Stream& package);

// The verdict once the cabinet has been decoded to its end, `cabinetEnd` bytes from the
// package's start: a signed package whose compressed data ends elsewhere than its signed bytes
// is refused as changed (the bytes in between would be read, or signed, as what they are not).
void judgeCabinetEnd(PackageJudgement& judgement, std::int64_t cabinetEnd);

// What the user is told when an installer refuses the package, and what to do.
std::string refusalText(const PackageJudgement& judgement, const Certificate& installerSigner);

// What the user is told when the package could not be read for its check: the read's own error
// (with the system's text), and what to do.
std::string unreadableText(const std::string& readError);

} // namespace vantrim::signing
