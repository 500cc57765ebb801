#pragma once
// The installer's own publisher, fixed once when the program starts: the program's file is
// opened then and held until the program ends, for reading and with writing, renaming and
// deleting denied to others, and its Authenticode signature is read from it at once. The
// install asks for the publisher at every press of Install and always gets that answer: a
// program that renames the running SETUP.EXE and puts an unsigned copy under its name (which
// the held file prevents), or changes it by another way, changes nothing in this run.
//
// Start-up only reads the certificate table (a few reads of the file's headers and the
// signature's few kilobytes); the certificate is decoded from those bytes by the system's
// CryptoAPI the first time the install asks, so that crypt32 is loaded only then, and never
// by an unsigned program.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/file_stream.h"
#include "signing/package_signing.h"

namespace vantrim {

class OwnSignature {
public:
    // Opens and holds the program's file and reads its signature. Never raises: a file that
    // cannot be opened or read is told by signer().
    explicit OwnSignature(const std::string& programPath);
    OwnSignature(const OwnSignature&) = delete;
    OwnSignature& operator=(const OwnSignature&) = delete;

    // The certificate that signed the program; nothing for an unsigned program (a developer's
    // build). What failed when the program started raises here, every time: a signed
    // installer whose signature could not be read must not take any package.
    std::optional<signing::Certificate> signer() const;

private:
    std::string path_;
    std::unique_ptr<FileStream> file_;   // held to the end
    std::optional<std::vector<std::uint8_t>> signature_;
    std::string failure_;
    mutable std::optional<std::optional<signing::Certificate>> signer_;
};

// The running program's file, as GetModuleFileNameA names it.
std::string runningProgramPath();

// The running program's own signature, read the first time this is called; SETUP.EXE calls
// it as it starts, before its window shows.
const OwnSignature& ownSignature();

// The running program's signer (ownSignature().signer()).
std::optional<signing::Certificate> ownSigner();

} // namespace vantrim
