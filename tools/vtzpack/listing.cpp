#include "tools/vtzpack/listing.h"

#include <cstdio>

#include "formats/stamp.h"
#include "tools/vtzpack/sha256.h"
#include "tools/vtzpack/windows1252.h"

namespace vantrim::vtzpack {
namespace {

// The stamp's fields as they stand, with a mark when they are no valid date and time.
std::string stampText(std::uint32_t stamp) {
    const StampFields f = splitStamp(stamp);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second);
    std::string out = text;
    try {
        checkedStampFields(stamp);
    } catch (const std::exception&) {
        out += " (invalid)";
    }
    return out;
}

std::string padded(std::string text, std::size_t width, bool right = false) {
    if (text.size() < width) text.insert(right ? 0 : text.size(), width - text.size(), ' ');
    return text;
}

} // namespace

std::string jsonString(const std::string& text) { return jsonUtf8String(utf8FromWindows1252(text)); }

std::string jsonUtf8String(const std::string& utf8) {
    std::string out = "\"";
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

std::string listingJson(const Package& p, const signing::PackageJudgement& signature) {
    std::string signatureJson = "null";
    if (signature.signer) signatureJson = "{\"signer\": " + jsonUtf8String(signature.signer->subject) + "}";
    else if (signature.verdict == signing::Verdict::NotVerified) signatureJson = "{\"damaged\": " + jsonUtf8String(signature.detail) + "}";
    std::string out = "{\"ship\": " + jsonString(p.head.ship) + ", \"folder\": " + jsonString(p.head.folder) +
                      ", \"program\": " + jsonString(p.program) + ", \"pacing\": " + std::to_string(p.pacing) +
                      ", \"shortcut\": " + jsonString(p.shortcut) + ", \"signature\": " + signatureJson +
                      ", \"entries\": [";
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
        const PackageEntry& e = p.entries[i];
        out += (i ? ", " : "") + std::string("{\"action\": ") + std::to_string(e.action) +
               ", \"folder\": " + jsonString(e.folder) + ", \"name\": " + jsonString(e.name) +
               ", \"stamp\": " + std::to_string(e.stamp) + ", \"size\": " + std::to_string(e.data.size()) +
               ", \"sha256\": \"" + sha256Hex(e.data) + "\"}";
    }
    out += "], \"removal\": [";
    for (std::size_t i = 0; i < p.removal.size(); ++i) out += (i ? ", " : "") + jsonString(p.removal[i]);
    return out + "]}\n";
}

std::string listingTable(const Package& p, const signing::PackageJudgement& signature) {
    std::string out;
    out += "Ship:      " + utf8FromWindows1252(p.head.ship) + "\n";
    out += "Folder:    " + utf8FromWindows1252(p.head.folder) + "\n";
    out += "Program:   " + utf8FromWindows1252(p.program) + "\n";
    out += "Shortcut:  " + utf8FromWindows1252(p.shortcut) + " (desktop link " + utf8FromWindows1252(linkFileName(p.shortcut)) + ")\n";
    out += "Pacing:    " + std::to_string(p.pacing) + " tenths of a second per file" + (p.pacing <= 0 ? " (none)" : "") + "\n";
    if (signature.signer) out += "Signature: signed by \"" + signature.signer->subject + "\" (SHA-256, verified)\n";
    else if (signature.verdict == signing::Verdict::NotVerified) out += "Signature: DAMAGED: " + signature.detail + "\n";
    else out += "Signature: none (unsigned)\n";
    out += "\n" + std::to_string(p.entries.size()) + (p.entries.size() == 1 ? " entry" : " entries") + "\n";
    if (!p.entries.empty()) {
        out += padded("Action", 10, true) + "  " + padded("Stamp", 29) + padded("Size", 10, true) + "  Path\n";
        for (const PackageEntry& e : p.entries) {
            const std::string path = e.folder.empty() ? e.name : e.folder + "\\" + e.name;
            out += padded(std::to_string(e.action), 10, true) + "  " + padded(stampText(e.stamp), 29) +
                   padded(std::to_string(e.data.size()), 10, true) + "  " + utf8FromWindows1252(path) + "\n";
        }
    }
    out += "\n" + std::to_string(p.removal.size()) + (p.removal.size() == 1 ? " removal string" : " removal strings") + "\n";
    for (const std::string& r : p.removal) out += "    \"" + utf8FromWindows1252(r) + "\"\n";
    return out;
}

} // namespace vantrim::vtzpack
