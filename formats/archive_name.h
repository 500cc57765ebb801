#pragma once
// Where the backup archive of a folder-box text lies: "c:\VantrimBackup" + the text's key in 8
// upper-case hexadecimal digits + ".vtb". The key depends on the text exactly as typed, except
// that the letters A to Z count as lower case and "/" counts as "\", so that a text typed with
// forward slashes finds the archive that the install made with the text in backslashes.
#include <cstdint>
#include <string>

namespace vantrim {

std::uint32_t archiveKey(const std::string& folderText);
std::string archivePathFor(const std::string& folderText);

} // namespace vantrim
