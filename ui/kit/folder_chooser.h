#pragma once
// The folder chooser: a tree of the computer's drives and their folders (hidden ones too,
// with the full path as the info tip), the selected folder's path in a read-only field
// above it, OK and Cancel. Drawn in the skin like every form.
#include <optional>
#include <string>

namespace vantrim::kit {

class FolderChooser {
public:
    // Opens at `start` (as far down its path as the folders exist) and returns the chosen
    // folder's path, or none when cancelled (at once after the end request).
    std::optional<std::string> choose(const std::string& start);
};

} // namespace vantrim::kit
