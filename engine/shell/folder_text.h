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
// the part: empty, not a full path (no drive, no "\\server\share"), a name that holds a
// character Windows refuses in names (< > : " | ? * / or a control character), a device name
// (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with or without an extension), a name that ends
// with a dot or a blank, a drive that is not there or not ready, or a network folder that
// cannot be reached. Nothing when the text can be used. The parts "." and ".." are left to
// the system. Only the drive's and the share's roots are looked at; nothing is made.
std::optional<std::string> folderTextFault(const std::string& folder);

// The two halves of that check: what the text says by itself (a drive alone, "C:", is its
// root), and whether its drive or its share is there.
std::optional<std::string> folderFormFault(const std::string& folder);
std::optional<std::string> folderPlaceFault(const std::string& folder);

} // namespace vantrim
