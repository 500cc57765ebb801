#include "formats/path_safety.h"

#include "formats/error.h"

namespace vantrim {
namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

// The digits that may follow COM and LPT: 1 to 9 and, in the ANSI code page, the
// superscripts one (0xB9), two (0xB2) and three (0xB3), which Windows takes as devices too.
bool isDeviceDigit(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (c >= '1' && c <= '9') || byte == 0xB9 || byte == 0xB2 || byte == 0xB3;
}

} // namespace

std::optional<std::string> deviceNameOf(std::string_view component) {
    // The device is named by the text before the first dot, trailing blanks ignored.
    std::string_view base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    const std::string name = upper(base);
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" || name == "CONOUT$" ||
        name == "CLOCK$")
        return name;
    if (name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) && isDeviceDigit(name[3]))
        return name;
    return std::nullopt;
}

std::optional<std::string> unsafePathReason(std::string_view text) {
    if (text.find(':') != std::string_view::npos) return "a colon";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\\/", start);
        const std::string_view component = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (component == "..") return "a \"..\" folder";
        if (deviceNameOf(component)) return "the device name \"" + std::string(component) + "\"";
        if (end == std::string_view::npos) return std::nullopt;
        start = end + 1;
    }
}

void requireSafePath(std::string_view what, std::string_view text) {
    if (const auto reason = unsafePathReason(text))
        throw Error("Unsafe path in the package: " + std::string(what) + " \"" + std::string(text) + "\" (" + *reason + ")");
}

void requireSafeHeader(const CabinetHeader& header) {
    requireSafePath("main program path", header.program);
    requireSafePath("shortcut name", header.shortcut);
}

void requireSafeEntry(const EntryHeader& entry) {
    requireSafePath("entry folder", entry.folder);
    requireSafePath("file name", entry.name);
}

void requireSafeRemoval(const std::vector<std::string>& removal) {
    for (const std::string& text : removal) requireSafePath("removal string", text);
}

} // namespace vantrim
