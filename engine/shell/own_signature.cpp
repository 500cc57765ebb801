/*
 * Reads the running program's signature once, on first use of ownSignature, and keeps its file
 * open; start-up failures are stored and raised again on each signer call, while decoding the
 * signer waits for the first call and is cached.
 */
#include "engine/shell/own_signature.h"

#include <windows.h>

#include "formats/error.h"
#include "signing/pe_certificate.h"

namespace vantrim {
namespace {

constexpr const char* kUnreadAtStart = "SETUP.EXE could not read its own signature when it started (";
constexpr const char* kStartAgain =
    "), so it cannot check the package's, and nothing was installed. Close SETUP.EXE and start it again.";

} // namespace

OwnSignature::OwnSignature(const std::string& programPath) : path_(programPath) {
    try {
        if (path_.empty()) throw Error("the system does not name its file");
        file_ = std::make_unique<FileStream>(path_, OpenMode::Held);
        signature_ = signing::authenticodeSignature(*file_, path_);
    } catch (const Error& e) {
        failure_ = e.message();
    } catch (const std::bad_alloc&) {
        failure_ = OutOfMemoryError().message();
    }
}

std::optional<signing::Certificate> OwnSignature::signer() const {
    if (!failure_.empty()) throw Error(kUnreadAtStart + failure_ + kStartAgain);
    // The outer optional marks whether decoding has run; the inner one is empty for an unsigned
    // program.
    if (!signer_) {
        if (!signature_) signer_.emplace(std::nullopt);
        else signer_.emplace(signing::authenticodeSigner(*signature_, path_));
    }
    return *signer_;
}

std::string runningProgramPath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        // A result equal to the buffer size means the path was cut short, so the buffer doubles
        // and the call is repeated.
        path.resize(path.size() * 2);
    }
}

const OwnSignature& ownSignature() {
    static const OwnSignature own(runningProgramPath());
    return own;
}

std::optional<signing::Certificate> ownSigner() { return ownSignature().signer(); }

} // namespace vantrim
