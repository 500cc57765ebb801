#pragma once
// The folder text that the user typed, made sound before it is used for anything: forward
// slashes become backslashes, and a text that cannot name a folder on this PC is refused with
// the part that is wrong and why, before any folder is made or any file touched.
#include <optional>
#include <string>

namespace vantrim {

// The text with every "/" made a "\", as Windows itself reads it.
std::string withBackslashes(std::string text);

// Why the text cannot be the folder to install into or restore to, in a sentence that names
// the part: empty, a "\\?\" or "\\.\" prefix, not a full path (no drive, no "\\server\share"),
// a name that holds a character Windows refuses in names (< > : " | ? * / or a control
// character), a "." or ".." part, a device name (the package's own rule, deviceNameOf), a name
// that ends with a dot or a blank, a drive that is not there or not ready, a network folder
// that cannot be reached, or an existing file. Nothing when the text can be used. Only the
// drive's and the share's roots and the folder itself are looked at; nothing is made.
std::optional<std::string> folderTextFault(const std::string& folder);

// The two halves of that check: what the text says by itself (a drive alone, "C:", is its
// root), and whether its drive or its share is there and it is no file.
std::optional<std::string> folderFormFault(const std::string& folder);
std::optional<std::string> folderPlaceFault(const std::string& folder);

} // namespace vantrim
