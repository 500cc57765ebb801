/*
 * Runs `vtzpack sign`: it reads the package path and the options, refuses a package that already
 * has a signature, and then either writes a signing request for a service or signs with the
 * service's returned value or with a key. Signing works on a .part copy beside the package. The
 * signature is appended to the copy, read back and verified, and only then does the copy take the
 * package's place. signPackageFile does the key signing and the check for any caller that holds a
 * PackageSigner.
 */
#include "tools/vtzpack/sign_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "formats/error.h"
#include "formats/file_stream.h"
#include "formats/package_signature.h"
#include "signing/certificate_file.h"
#include "signing/outside_signature.h"
#include "signing/package_acceptance.h"
#include "tools/vtzpack/command_line.h"
#include "tools/vtzpack/replace_file.h"
#include "tools/vtzpack/signing_settings.h"

namespace vantrim::vtzpack {
namespace {

// Appends the signature to the package at `path` and checks it as an installer does; the
// signer's name.
std::string appendAndCheck(const std::string& path, const std::vector<std::uint8_t>& signature) {
    {
        // Scoped so that the update stream is closed, with the signature written, before the file
        // is opened again for reading.
        FileStream out(path, OpenMode::Update);
        // Seeking to the size puts the signature after the last byte of the package.
        out.seek(out.size());
        appendSignature(out, signature);
    }
    FileStream made(path, OpenMode::Read);
    // The signature is read back as an installer reads it; no signer means it did not verify, and
    // through signInPlace the copy is then removed.
    const signing::PackageJudgement judgement = signing::readPackageSignature(made);
    if (!judgement.signer) throw Error("the signature just made does not verify (" + judgement.detail + "); nothing was written");
    return judgement.signer->subject;
}

// A package that carries no signature yet: signing one twice would cover the first signature
// with the second, which no installer takes.
void requireUnsigned(const std::string& path) {
    FileStream in(path, OpenMode::Read);
    if (signing::trailerJudgement(in)) return;   // unsigned, or a damaged trailer, which the next line tells
    throw Error(path + " is signed already: sign the package that `vtzpack build` made without a signature");
}

// Reads the whole file into memory; `what` names the file in the error when it cannot be opened.
std::vector<std::uint8_t> fileBytes(const std::string& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot read the " + std::string(what) + " " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Signs a copy of the package beside it, which takes its place once signed and checked: a
// failure leaves the package as it was.
template <typename Sign>
std::string signInPlace(const std::string& package, Sign&& sign) {
    // The copy sits in the same folder as the package, so the final move stays within one folder.
    const std::string writing = package + ".part";
    try {
        // overwrite_existing lets a .part file left by an earlier failed run be replaced.
        std::filesystem::copy_file(package, writing, std::filesystem::copy_options::overwrite_existing);
        const std::string signer = sign(writing);
        moveFileOver(writing, package);
        return signer;
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(writing, ignored);
        throw;
    }
}

} // namespace

// The signer gets the stream and its size; the read stream is closed before appendAndCheck opens
// the file for update.
std::string signPackageFile(const std::string& path, signing::PackageSigner& signer) {
    std::vector<std::uint8_t> signature;
    {
        FileStream in(path, OpenMode::Read);
        signature = signer.sign(in, in.size());
    }
    return appendAndCheck(path, signature);
}

int signCommand(const std::vector<std::string>& args) {
    std::string package, request, value;
    bool havePackage = false;
    SigningOptions options;
    // Starts at 1 to skip the command's name; signing options are tried first, and each takes its
    // value.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (takeSigningOption(args, i, options)) continue;
        // --request and --signature are each taken once with a value, and a repeat falls through
        // to unexpectedArgument; the first argument that is not an option, or is a lone '-',
        // becomes the package.
        if (args[i] == "--request" && i + 1 < args.size() && request.empty()) {
            request = args[++i];
        } else if (args[i] == "--signature" && i + 1 < args.size() && value.empty()) {
            value = args[++i];
        } else if (!havePackage && !(args[i].size() > 1 && args[i][0] == '-')) {
            package = args[i];
            havePackage = true;
        } else {
            // The error lists the options that take a value: the signing ones plus these two.
            std::vector<const char*> valued = kSigningOptionNames;
            valued.insert(valued.end(), {"--request", "--signature"});
            unexpectedArgument("sign", args, i, valued);
        }
    }
    if (!havePackage) usageError("sign", "PACKAGE is missing");
    if (!request.empty() && !value.empty()) usageError("sign", "--request and --signature are two steps: give one");
    // Checked before either step, so no request or signature is made for a package that already
    // has one.
    requireUnsigned(package);

    if (!request.empty()) {
        // The first of two steps: the bytes that the signing service signs.
        FileStream in(package, OpenMode::Read);
        const signing::der::Bytes bytes = signing::signingRequest(in, in.size());
        // The request is written to a .part file and then moved, so the request path never holds a
        // part-written file.
        const std::string writing = request + ".part";
        {
            FileStream out(writing, OpenMode::Create);
            out.write(bytes.data(), bytes.size());
        }
        moveFileOver(writing, request);
        std::printf("%s: the bytes to be signed for %s (%zu bytes; the service signs their SHA-256)\n", request.c_str(),
                    package.c_str(), bytes.size());
        return flushedOutput();
    }

    std::string signer;
    if (!value.empty()) {
        // The second: the service's signature value with the certificate of its key.
        if (options.certificate.empty())
            throw Error("SIGN_CERT is not set: name the file of the certificate of the signing service's key (PEM or DER)");
        // The certificate and the value are read before the copy is made, so a missing file fails
        // before anything is written.
        const signing::der::Bytes certificate = signing::readCertificateFile(options.certificate, "SIGN_CERT");
        const std::vector<std::uint8_t> bytes = fileBytes(value, "signature value");
        signer = signInPlace(package, [&](const std::string& path) {
            std::vector<std::uint8_t> signature;
            {
                FileStream in(path, OpenMode::Read);
                // The copy's bytes, the certificate and the service's value together make the
                // signature, which is then appended and checked like one made with a key.
                signature = signing::signatureFromService(in, in.size(), certificate, bytes, options.certificate, value);
            }
            return appendAndCheck(path, signature);
        });
    } else {
        // signingSettings throws on conflicting or partial settings and gives nothing only when no
        // key is named at all.
        const std::optional<signing::SigningSettings> settings = signingSettings(options);
        if (!settings)
            throw Error("no key to sign with: set SIGN_CERT and SIGN_PASSWORD_FILE, SIGN_PKCS11_URI (a token), "
                        "SIGN_THUMBPRINT (the Windows certificate store), or give --request or --signature");
        // The key outlives the lambda below, which borrows it by reference.
        const std::unique_ptr<signing::PackageSigner> key = signing::openSigner(*settings);
        signer = signInPlace(package, [&](const std::string& path) { return signPackageFile(path, *key); });
    }
    std::printf("%s: signed by \"%s\" (SHA-256)\n", package.c_str(), signer.c_str());
    return flushedOutput();
}

} // namespace vantrim::vtzpack
