#pragma once
// Texts from a package or a backup archive that become paths below a folder (entry folders,
// file names, removal strings, the main program path, the shortcut name, the names of backup
// records) must not reach outside it. Windows takes "\" and "/" alike as separators, so both
// split a text into components. The install applies these rules before it touches anything,
// and the package tool applies the same rules when it builds, so that it never makes a package
// that every installer refuses.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/package.h"

namespace vantrim {

// The device that a name stands for, whatever follows its first dot ("CON.txt" is CON) and
// trailing blanks before it: CON, PRN, AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM1 to COM9, LPT1 to
// LPT9 and COM or LPT with a superscript 1, 2 or 3 (in capitals);
// nothing for a name of a file or folder. The package's paths and the folder that the user
// types are held to this one rule.
std::optional<std::string> deviceNameOf(std::string_view component);

// Why the text could lead outside its folder: a ".." component, a colon anywhere (a drive or a
// stream name), or a component that is a device name (deviceNameOf). Nothing when it is safe.
std::optional<std::string> unsafePathReason(std::string_view text);

// Raises "Unsafe path in the package: <what> "<text>" (<reason>)" for an unsafe text.
void requireSafePath(std::string_view what, std::string_view text);

// The checks of each part of the cabinet, as the install makes them: the main program path
// and the shortcut name; an entry's folder and file name; every removal string.
void requireSafeHeader(const CabinetHeader& header);
void requireSafeEntry(const EntryHeader& entry);
void requireSafeRemoval(const std::vector<std::string>& removal);

} // namespace vantrim
