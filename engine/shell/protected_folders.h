#pragma once
// Folders that are never an install folder: the root of a drive (a share's root, a volume
// mounted in a folder), the system's own folders as the shell knows them (Windows, Program
// Files, ProgramData, the Users folder, the user's profile, Documents, AppData, the Start
// menu, ...), and any folder that holds one of those. Installing into one mixes the product's
// files with everything there, its backup packs all of it, and a restore erases all of it.
#include <string>

namespace vantrim {

enum class FolderProtection { None, DriveRoot, SystemFolder, HoldsSystemFolder };

struct FolderCheck {
    FolderProtection protection = FolderProtection::None;
    // The folder made whole, with long names and without a trailing backslash but for a drive's
    // root ("C:\Program Files", "D:\", "\\server\share"); the text as given when the folder
    // cannot be made whole or its whole form has no 8-bit spelling.
    std::string whole;
    // What it really is, where it exists: its nearest existing part taken through links,
    // junctions and drives mapped onto folders to its final path, then the rest; else `whole`.
    std::string real;
};

// The folder as the install uses it (its files go to folder + "\" + name): made whole from
// the current folder, with "." and ".." resolved, short 8.3 names taken to their long form as
// far as the path exists, and compared in any letter case; protected when it is so as written
// or as what it really is (a link to a system folder, a drive mapped onto one). The system's folders are asked of
// the shell on every call, so a folder that the user moved is found where it is now.
FolderCheck checkFolder(const std::string& folder);

// The name that a folder of the product's own gets below a protected folder: the last part
// of the default install folder, or "Vantrim" when that has none or is protected itself.
std::string ownFolderName(const std::string& defaultFolder);

// The folder of the product's own below a protected folder: folder, a backslash unless it ends
// in one, and ownFolderName(defaultFolder).
std::string ownFolderBelow(const std::string& folder, const std::string& defaultFolder);

} // namespace vantrim
