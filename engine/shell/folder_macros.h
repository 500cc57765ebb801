#pragma once
#include <string>

namespace vantrim {

// Replaces everything up to the first macro ("{personal folder}" or "{program files}", letters
// A-Z in any case) and the one character after its "}" with the shell folder's path and a
// trailing backslash; the folder is created when it does not exist yet. Any other text, or a
// failed folder lookup, comes back unchanged. Never raises an error of its own.
std::string expandFolderMacros(const std::string& text);

} // namespace vantrim
