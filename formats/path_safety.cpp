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

bool isDeviceName(std::string_view component) {
    // The device is named by the text before the first dot, trailing blanks ignored.
    std::string_view base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    const std::string name = upper(base);
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL") return true;
    return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) && name[3] >= '1' &&
           name[3] <= '9';
}

} // namespace

std::optional<std::string> unsafePathReason(std::string_view text) {
    if (text.find(':') != std::string_view::npos) return "a colon";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\\/", start);
        const std::string_view component = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (component == "..") return "a \"..\" folder";
        if (isDeviceName(component)) return "the device name \"" + std::string(component) + "\"";
        if (end == std::string_view::npos) return std::nullopt;
        start = end + 1;
    }
}

void requireSafePath(std::string_view what, std::string_view text) {
    if (const auto reason = unsafePathReason(text))
        throw Error("Unsafe path in the package: " + std::string(what) + " \"" + std::string(text) + "\" (" + *reason + ")");
}

} // namespace vantrim
