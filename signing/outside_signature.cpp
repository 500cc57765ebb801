/*
 * Builds the request bytes from the digest of the package's content. Once the service's value
 * comes back, it puts together the signature from the same recomputed attributes, the certificate
 * and the value, and refuses the result unless its shape is accepted and its signer verifies over
 * the package.
 */
#include "signing/outside_signature.h"

#include <variant>

#include "formats/error.h"
#include "signing/package_signing.h"
#include "signing/signature_shape.h"
#include "signing/signed_data.h"

namespace vantrim::signing {

der::Bytes signingRequest(Stream& package, std::int64_t contentSize) {
    return signedAttributes(contentDigest(package, contentSize));
}

std::vector<std::uint8_t> signatureFromService(Stream& package, std::int64_t contentSize, der::View certificate,
                                               der::View value, const std::string& certificateFile,
                                               const std::string& valueFile) {
    // The attributes are recomputed from the package rather than read back, so a value made over
    // another package's request does not verify.
    const der::Bytes attributes = signingRequest(package, contentSize);
    der::Bytes signature = signedData(certificate, attributes, value, certificateFile);
    const std::variant<SignatureShape, std::string> shape = signatureShape(signature);
    const auto* fault = std::get_if<std::string>(&shape);
    // Both checks must pass; when the shape is refused, its text is added to the error in
    // parentheses.
    if (fault || !verifiedSigner(package, contentSize, signature))
        throw Error("the signature value in " + valueFile + " does not verify over this package with the key of " +
                    certificateFile + (fault ? " (" + *fault + ")" : "") +
                    ": it must be made by that certificate's key over the bytes that `vtzpack sign --request` wrote "
                    "for this package");
    return signature;
}

} // namespace vantrim::signing
