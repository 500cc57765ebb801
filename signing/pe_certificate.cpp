/*
 * Finds a Windows program's Authenticode signature by walking its headers: the DOS header's offset
 * to the PE header, past the file header to the optional header, whose magic says where the data
 * directories start, then the security directory's entry for the certificate table. The first
 * entry of that table must be a PKCS SignedData, and its bytes after the eight-byte header are
 * returned. Errors are rethrown as ones that name the path, so a caller sees one error type.
 */
#include "signing/pe_certificate.h"

#include "formats/error.h"
#include "formats/fields.h"
#include "formats/file_stream.h"

namespace vantrim::signing {
namespace {

constexpr std::int64_t kNewHeaderOffset = 0x3C;        // where the DOS header keeps the PE header's offset
constexpr std::uint32_t kPeMagic = 0x00004550;          // "PE\0\0"
constexpr std::int64_t kFileHeaderSize = 20;
constexpr std::uint16_t kPe32 = 0x10B, kPe32Plus = 0x20B;
// The PE32+ optional header is 16 bytes longer before its directories than the PE32 one.
constexpr std::int64_t kDirectoriesPe32 = 96, kDirectoriesPe32Plus = 112;   // in the optional header
constexpr std::uint32_t kSecurityDirectory = 4;
constexpr std::int64_t kDirectorySize = 8;
constexpr std::int64_t kWinCertificateHeader = 8;       // dwLength, wRevision, wCertificateType
constexpr std::uint16_t kPkcsSignedData = 2;

std::uint16_t readU16(Stream& in) {
    std::uint8_t b[2];
    in.readExact(b, 2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

} // namespace

std::optional<std::vector<std::uint8_t>> authenticodeSignature(const std::string& path) {
    FileStream file(path, OpenMode::Read);
    return authenticodeSignature(file, path);
}

std::optional<std::vector<std::uint8_t>> authenticodeSignature(Stream& file, const std::string& path) {
    const auto notProgram = [&](const std::string& why) { return Error(path + " is no Windows program: " + why); };
    try {
        file.seek(0);
        if (readU16(file) != 0x5A4D) throw notProgram("it does not begin with MZ");
        file.seek(kNewHeaderOffset);
        const std::uint32_t peOffset = readU32(file);
        file.seek(peOffset);
        if (readU32(file) != kPeMagic) throw notProgram("no PE header");
        file.seek(file.position() + kFileHeaderSize);
        const std::int64_t optional = file.position();
        const std::uint16_t magic = readU16(file);
        if (magic != kPe32 && magic != kPe32Plus) throw notProgram("an unknown optional header");
        const std::int64_t directories = optional + (magic == kPe32 ? kDirectoriesPe32 : kDirectoriesPe32Plus);
        // The count of data directories is the 32-bit field just before the first of them; the
        // security entry, index 4, exists only when the count is at least 5.
        file.seek(directories - 4);
        if (readU32(file) <= kSecurityDirectory) return std::nullopt;   // fewer directories than that
        // Each entry is eight bytes, so the security entry starts 32 bytes after the first.
        file.seek(directories + kSecurityDirectory * kDirectorySize);
        const std::uint32_t tableOffset = readU32(file);   // a file offset, unlike the other directories
        const std::uint32_t tableSize = readU32(file);
        if (tableOffset == 0 || tableSize == 0) return std::nullopt;
        // The sum is taken in 64 bits so that an offset and size near 4 GiB cannot wrap around the
        // size check.
        if (std::int64_t{tableOffset} + tableSize > file.size() || tableSize < kWinCertificateHeader)
            throw notProgram("its certificate table runs past its end");
        file.seek(tableOffset);
        const std::uint32_t length = readU32(file);
        readU16(file);   // the revision
        const std::uint16_t type = readU16(file);
        // The entry's length counts its own 8-byte header and must fit in the table; a length of
        // exactly 8 gives an empty signature.
        if (length < kWinCertificateHeader || length > tableSize || type != kPkcsSignedData)
            throw notProgram("its certificate table holds no Authenticode signature");
        std::vector<std::uint8_t> signature(length - kWinCertificateHeader);
        file.readExact(signature.data(), signature.size());
        return signature;
    } catch (const Error& e) {
        // Errors that already begin with the path, those made by notProgram, pass through; any
        // other error from the stream is wrapped so that it names the program too.
        if (e.message().starts_with(path)) throw;
        throw notProgram(e.message());
    }
}

} // namespace vantrim::signing
