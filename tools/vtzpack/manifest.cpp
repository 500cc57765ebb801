/*
 * Turns a manifest's UTF-8 text into a Manifest and picks each packaged file's action from its
 * rules. parseManifest reads line by line: action and remove lines are appended in the order they
 * come, while the other settings wait in a map until the end. Then missing settings, program and
 * shortcut paths an installer would refuse, and a malformed pacing are rejected; the texts are
 * converted to Windows-1252, and source is placed relative to base. readManifest loads a file
 * whole and parses it with the file's folder as base. Every error names the manifest, and an error
 * from a line also gives its number.
 */
#include "tools/vtzpack/manifest.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "formats/error.h"
#include "formats/path_safety.h"
#include "tools/vtzpack/windows1252.h"

namespace vantrim::vtzpack {
namespace {

// Removes blanks from both ends and a trailing carriage return as well, so lines of a file with
// CRLF endings, which getline splits at the LF only, lose their CR.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

template <typename T>
bool parseNumber(std::string_view text, T& out) {
    // Succeeds only when the whole text is one number that fits T: "12" gives 12, while "12a", "",
    // "4294967296" for a 32-bit unsigned T and a leading "+" all fail, since from_chars accepts no
    // plus sign.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A path setting that the installer's path rules refuse would make a package that no install
// accepts; the value is quoted as the manifest has it.
void requireInstallable(const std::string& setting, const std::string& value) {
    // The check runs on the Windows-1252 form the package will hold, and its reason is converted
    // back to UTF-8 for the message.
    if (const auto reason = unsafePathReason(windows1252FromUtf8(value)))
        throw Error("the setting \"" + setting + "\" = \"" + value + "\" would be refused by every installer (" +
                    utf8FromWindows1252(*reason) + ")");
}

// The installer takes what comes before a removal string's first backslash as a folder below
// the install folder and the rest as the pattern of the files to remove there, so a string
// whose pattern is empty finds no file: without a backslash it has none at all.
void requireRemovesSomething(const std::string& value) {
    const std::string quoted = "the setting \"remove\" = \"" + value + "\"";
    if (value.empty())
        throw Error("the setting \"remove\" is empty, which removes nothing; \"\\name\" removes a file of the install "
                    "folder itself, \"folder\\pattern\" files below it");
    // Either separator counts here: "bin/" is refused, and the message suggests "bin\name".
    if (value.back() == '\\' || value.back() == '/')
        throw Error(quoted + " ends with a folder separator, so its file pattern is empty and removes nothing; name the "
                    "files after it, as in \"" + value.substr(0, value.size() - 1) + "\\name\"");
    if (value.find('\\') == std::string::npos)
        throw Error(quoted + " has no backslash, so it names no file and removes nothing; \"\\" + value +
                    "\" removes it from the install folder itself");
}

// Many Windows editors begin a UTF-8 text with the byte-order mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Lowers ASCII letters only; other bytes, including Windows-1252 letters above 127, must match
// exactly.
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

} // namespace

// Example: pattern "*.ini" against "a.ini": the star is recorded with resume 0, "a" fails against
// ".", so the star takes one more character (resume 1), and ".ini" then matches to the end with
// the pattern used up, giving true.
bool wildcardMatch(std::string_view pattern, std::string_view text) {
    // Greedy match with one back-track point at the last "*".
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lowered(pattern[p]) == lowered(text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::uint32_t actionFor(const std::vector<ActionRule>& rules, const std::string& folder, const std::string& name) {
    // Joins with a backslash, so a file "x.ini" in folder "bin" is "bin\x.ini", and a file at the
    // top keeps just its name.
    const std::string path = folder.empty() ? name : folder + "\\" + name;
    for (const ActionRule& rule : rules) {
        // A rule "*.ini" is tried on the name alone and a rule "bin\*.ini" on the whole path;
        // rules are tried in manifest order.
        const bool wholePath = rule.pattern.find('\\') != std::string::npos;
        if (wildcardMatch(rule.pattern, wholePath ? path : name)) return rule.action;
    }
    return 0;
}

Manifest parseManifest(std::string_view text, const std::string& name, const std::filesystem::path& base) {
    // The mark is dropped first, so its bytes don't become part of the first setting's name.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    Manifest m;
    std::map<std::string, std::string> single;
    std::istringstream lines{std::string(text)};
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string at = name + ":" + std::to_string(number) + ": ";
        const std::string_view content = trimmed(line);
        if (content.empty() || content.front() == '#') continue;
        const auto eq = content.find('=');
        if (eq == std::string_view::npos) throw Error(at + "expected \"setting = value\"");
        const std::string key(trimmed(content.substr(0, eq)));
        const std::string value(trimmed(content.substr(eq + 1)));
        try {
            // The key must be "action" followed by a blank or by nothing: "action *.ini" gives the
            // pattern "*.ini", while a key such as "actions" falls through to the unknown-setting
            // error.
            if (key.rfind("action", 0) == 0 && (key.size() == 6 || key[6] == ' ' || key[6] == '\t')) {
                ActionRule rule;
                rule.pattern = windows1252FromUtf8(trimmed(std::string_view(key).substr(6)));
                if (rule.pattern.empty()) throw Error("an action needs a file pattern: action PATTERN = NUMBER");
                if (!parseNumber(value, rule.action))
                    throw Error("an action is a whole number from 0 to 4294967295, not \"" + value + "\"");
                m.actions.push_back(rule);
            } else if (key == "remove") {
                requireInstallable(key, value);
                requireRemovesSomething(value);
                m.removal.push_back(windows1252FromUtf8(value));
            } else if (key == "ship" || key == "folder" || key == "program" || key == "shortcut" || key == "pacing" ||
                       key == "source") {
                // Single-valued settings wait in the map until every line is read, because the
                // required ones can only be checked then.
                if (!single.emplace(key, value).second) throw Error("\"" + key + "\" is set twice");
                // Converted below, but checked here, so that a character Windows-1252 cannot
                // hold is named with its line.
                if (key != "pacing" && key != "source") windows1252FromUtf8(value);
            } else {
                throw Error("unknown setting \"" + key + "\"");
            }
        } catch (const Error& e) {
            // Every error from a line, including those of the checks above, gets the manifest's
            // name and the line number as a prefix.
            throw Error(at + e.message());
        }
    }
    for (const char* required : {"ship", "folder", "program", "shortcut", "source"})
        if (!single.count(required)) throw Error(name + ": the setting \"" + required + "\" is missing");

    try {
        // These checks run after the required-setting check, so the map lookups find values rather
        // than inserting empty ones.
        for (const char* path : {"program", "shortcut"}) requireInstallable(path, single[path]);
    } catch (const Error& e) {
        throw Error(name + ": " + e.message());
    }
    m.ship = windows1252FromUtf8(single["ship"]);
    m.folder = windows1252FromUtf8(single["folder"]);
    m.program = windows1252FromUtf8(single["program"]);
    m.shortcut = windows1252FromUtf8(single["shortcut"]);
    if (single.count("pacing") && !parseNumber(single["pacing"], m.pacing))
        throw Error(name + ": pacing is a whole number from -2147483648 to 2147483647, not \"" + single["pacing"] + "\"");
    const std::string& sourceText = single["source"];
    // Built from a char8_t string, so the bytes are read as UTF-8 whatever the system's narrow
    // encoding is.
    const std::filesystem::path source(std::u8string(sourceText.begin(), sourceText.end()));
    // A relative source such as "product" is taken below the manifest's folder.
    m.source = source.is_absolute() ? source : base / source;
    return m;
}

Manifest readManifest(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error("cannot read the manifest \"" + file.string() + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    return parseManifest(text.str(), file.string(), file.parent_path());
}

} // namespace vantrim::vtzpack
