#pragma once
// Every file below a folder, at any depth, as full paths built by joining names to the
// folder's text.
#include <string>
#include <vector>

namespace vantrim {

// Appends the files in the order in which the file system lists them, depth first: a
// subfolder's files stand where the subfolder was listed. Hidden and system files are
// included; folders themselves are not listed. A folder reached through a reparse point (a
// junction or a symbolic link) is not entered, so a link back to an ancestor cannot make the
// walk go round for ever. Nothing is appended when the folder does not exist.
void enumerateFiles(const std::string& folder, std::vector<std::string>& paths);

} // namespace vantrim
