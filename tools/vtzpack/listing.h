#pragma once
// What a package holds, as a table for people and as JSON for programs. Texts are shown as
// UTF-8, read from the package's Windows-1252 bytes.
#include <string>

#include "formats/package.h"
#include "signing/package_acceptance.h"

namespace vantrim::vtzpack {

// The signature as readPackageSignature judged it: its signer, none, or why it does not verify.
std::string listingTable(const Package& package, const signing::PackageJudgement& signature = {});
// {"ship", "folder", "program", "pacing", "shortcut", "signature",
//  "entries": [{"action", "folder", "name", "stamp", "size", "sha256"}], "removal": [...]}
// with "signature": null (unsigned), {"signer": SUBJECT} or {"damaged": WHY}.
std::string listingJson(const Package& package, const signing::PackageJudgement& signature = {});

// A JSON string literal of a Windows-1252 text, and of a UTF-8 one.
std::string jsonString(const std::string& text);
std::string jsonUtf8String(const std::string& utf8);

} // namespace vantrim::vtzpack
