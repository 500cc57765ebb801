#pragma once
// Texts from a package or a backup archive that become paths below a folder (entry folders,
// file names, removal strings, the shortcut name, the names of backup records) must not reach
// outside it. Windows takes "\" and "/" alike as separators, so both split a text into
// components. The installer and the package tool share these rules.
#include <optional>
#include <string>
#include <string_view>

namespace vantrim {

// Why the text could lead outside its folder: a ".." component, a colon anywhere (a drive or a
// stream name), or a component that is a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1
// to LPT9, alone or with an extension). Nothing when it is safe.
std::optional<std::string> unsafePathReason(std::string_view text);

// Raises "Unsafe path in the package: <what> "<text>" (<reason>)" for an unsafe text.
void requireSafePath(std::string_view what, std::string_view text);

} // namespace vantrim
