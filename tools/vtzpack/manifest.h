#pragma once
// The vendor's description of a package: a UTF-8 text of "setting = value" lines.
//
//   # a comment
//   ship     = MV Nordlys                 the ship the delivery is made for
//   folder   = {program files}\Vantrim    the default install folder
//   program  = bin\Vantrim.exe            the main program, relative to the install folder
//   shortcut = Vantrim.exe                the desktop shortcut's name
//   pacing   = 0                          tenths of a second per file (optional, default 0)
//   source   = product                    the folder whose files become the entries,
//                                         relative to the manifest's own folder
//   action *.ini = 3                      entry action for files matching a pattern
//   remove = bin\*.tmp                    a removal string (repeatable, kept in order): a
//                                         folder below the install folder ("" for itself),
//                                         a backslash, a file pattern
//
// Every setting but pacing, action and remove is required, and stands once. Values are
// trimmed of blanks at both ends. An action pattern without a backslash is matched against
// the file name, one with a backslash against the path below the source folder; "*" and "?"
// are wildcards and letters match in either case. The first matching pattern wins; a file
// that none matches gets action 0. A removal string that would remove nothing (one without a
// backslash, or with an empty pattern after it) is an error that says what was meant.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantrim::vtzpack {

struct ActionRule {
    std::string pattern;   // Windows-1252
    std::uint32_t action = 0;
};

struct Manifest {
    // Texts are converted to Windows-1252, as the package stores them.
    std::string ship, folder, program, shortcut;
    std::int32_t pacing = 0;
    std::filesystem::path source;
    std::vector<ActionRule> actions;
    std::vector<std::string> removal;
};

// name: how errors refer to the manifest; base: the folder that a relative source lies in.
Manifest parseManifest(std::string_view text, const std::string& name, const std::filesystem::path& base);
Manifest readManifest(const std::filesystem::path& file);

// The action of the first rule whose pattern matches; 0 when none does.
std::uint32_t actionFor(const std::vector<ActionRule>& rules, const std::string& folder, const std::string& name);
// Wildcard match: "*" any run of characters, "?" any one; letters A-Z match either case.
bool wildcardMatch(std::string_view pattern, std::string_view text);

} // namespace vantrim::vtzpack
