// The engine interface is the one through which libp11 reaches tokens from OpenSSL 3; it is
// marked deprecated there, for providers, of which Debian has no PKCS#11 one.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "signing/token_key_openssl.h"

#include <fcntl.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "formats/error.h"
#include "signing/certificate_file.h"
#include "signing/password_file.h"

namespace vantrim::signing {
namespace {

// The engine writes its own lines to standard error as it looks for a key (several for one
// failure); the tool says one line of its own instead, so the engine's go nowhere.
template <typename F>
auto withoutEngineLines(F&& call) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO), null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    struct Restore {
        int saved, null;
        ~Restore() {
            if (saved >= 0) {
                dup2(saved, STDERR_FILENO);
                close(saved);
            }
            if (null >= 0) close(null);
        }
    } restore{saved, null};
    return call();
}

// The reasons of libcrypto's queued errors, one a line; the queue is emptied.
std::string queuedReasons() {
    std::string reasons;
    for (unsigned long e; (e = ERR_get_error()) != 0;) {
        const char* reason = ERR_reason_error_string(e);
        reasons += (reason ? reason : "") + std::string("\n");
    }
    return reasons;
}

// The pkcs11 engine, loaded once: its module stays loaded for the life of the process, since
// libp11 keeps state in it beyond one key's use (after a failed login, some that only the
// module's globals still reach), which unloading the module would leave behind, unreachable.
ENGINE* pkcs11Engine() {
    static ENGINE* const engine = [] {
        ENGINE_load_dynamic();
        return withoutEngineLines([] { return ENGINE_by_id("pkcs11"); });
    }();
    return engine;
}

void requireSet(const std::string& value, const char* what) {
    if (value.empty()) throw Error(what);
}

} // namespace

KeyPair tokenPair(const SigningSettings& settings) {
    requireSet(settings.pkcs11Module, "SIGN_PKCS11_MODULE is not set: name the PKCS#11 module (.so) that reaches the token");
    requireSet(settings.certificate,
               "SIGN_CERT is not set: name the file of the certificate of the token's key (PEM or DER)");
    requireSet(settings.pinFile, "SIGN_PIN_FILE is not set: name the file that holds the token's PIN");
    // A URI may carry the PIN itself, which would put it where the URI goes: a command line,
    // the environment, a log.
    if (settings.pkcs11Uri.rfind("pkcs11:", 0) != 0)
        throw Error("SIGN_PKCS11_URI is no PKCS#11 URI: it begins with \"pkcs11:\" (RFC 7512), as "
                    "\"pkcs11:token=NAME;object=LABEL;type=private\"");
    if (settings.pkcs11Uri.find("pin-value") != std::string::npos || settings.pkcs11Uri.find("pin-source") != std::string::npos)
        throw Error("SIGN_PKCS11_URI holds a PIN: keep the PIN only in the file that SIGN_PIN_FILE names");
    const der::Bytes der = readCertificateFile(settings.certificate, "SIGN_CERT");
    const unsigned char* p = der.data();
    X509Ptr certificate(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!certificate) throw Error("the certificate " + settings.certificate + " (SIGN_CERT) cannot be read");
    std::error_code error;
    if (!std::filesystem::is_regular_file(settings.pkcs11Module, error))
        throw Error("there is no PKCS#11 module " + settings.pkcs11Module + " (SIGN_PKCS11_MODULE)");
    const Password pin{readPasswordFile(settings.pinFile, "SIGN_PIN_FILE")};

    ERR_clear_error();
    ENGINE* const found = pkcs11Engine();
    if (!found)
        throw Error("OpenSSL has no pkcs11 engine here: install Debian's libengine-pkcs11-openssl to sign with a token");
    const std::string module = settings.pkcs11Module;
    KeyPtr key;
    // Once initialised, the engine is finished (its functional reference) when the key is done.
    std::shared_ptr<ENGINE> engine;
    const bool loaded = withoutEngineLines([&] {
        if (!ENGINE_ctrl_cmd_string(found, "MODULE_PATH", module.c_str(), 0) ||
            !ENGINE_ctrl_cmd_string(found, "PIN", pin.text.c_str(), 0) || !ENGINE_init(found))
            return false;
        engine.reset(found, [](ENGINE* e) { ENGINE_finish(e); });
        key.reset(ENGINE_load_private_key(engine.get(), settings.pkcs11Uri.c_str(), nullptr, nullptr));
        return key != nullptr;
    });
    if (!loaded) {
        const std::string why = queuedReasons();
        if (why.find("PIN incorrect") != std::string::npos || why.find("PIN len range") != std::string::npos)
            throw Error("the token refused the PIN in " + settings.pinFile + " (SIGN_PIN_FILE): a wrong PIN");
        if (why.find("PIN locked") != std::string::npos)
            throw Error("the token's PIN is locked after too many wrong tries (SIGN_PIN_FILE): unlock it with the token's tools");
        if (why.find("Unable to load PKCS#11 module") != std::string::npos || why.find("invalid parameter") != std::string::npos)
            throw Error("the PKCS#11 module " + settings.pkcs11Module + " (SIGN_PKCS11_MODULE) could not be loaded");
        throw Error("SIGN_PKCS11_URI names no private key on a token that " + settings.pkcs11Module +
                    " reaches (is the token plugged in, and are its token and object names right?): " + settings.pkcs11Uri);
    }
    ERR_clear_error();
    if (EVP_PKEY_eq(X509_get0_pubkey(certificate.get()), key.get()) != 1) {
        ERR_clear_error();
        throw Error("the certificate " + settings.certificate +
                    " (SIGN_CERT) is not the certificate of the key that SIGN_PKCS11_URI names");
    }
    KeyPair pair{std::shared_ptr<void>(engine), std::move(certificate), std::move(key), settings.certificate};
    return pair;
}

} // namespace vantrim::signing
