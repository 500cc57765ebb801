#pragma once
#include <string>

namespace vantrim {

// True when the path names an existing directory.
bool folderExists(const std::string& path);

// True when the path names an existing file that is not a directory, also while another
// program holds it open without sharing.
bool fileExists(const std::string& path);

// Creates the folder and its missing parents; true when the folder exists afterwards. Raises
// "Unable to create directory" for an empty path. One trailing backslash is ignored; a drive
// ("C:", "C:\") and any text shorter than 3 characters succeed without any work.
bool forceFolders(const std::string& path);

} // namespace vantrim
