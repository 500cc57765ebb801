#pragma once
// Names as Windows compares them: its file systems hold one file for names that differ only in
// letter case, so a product tree with two such names would lose one of them on the customer's
// disk, the later written over the earlier.
#include <string>
#include <string_view>
#include <vector>

namespace vantrim::vtzpack {

// The Windows-1252 text with each letter as Windows folds it for names: a-z to A-Z, the Latin-1
// letters à to þ (but ÷) to À to Þ (but ×), and š, œ, ž, ÿ to Š, Œ, Ž, Ÿ.
std::string foldedAsWindows(std::string_view text);

// A file of the product as the package names it (Windows-1252, folders joined with "\").
struct PackagePath {
    std::string_view folder, name;
};

// Raises an error that names both paths, as below the source folder (UTF-8, "/" between
// folders), when two of the files, two of the folders they lie in, or a file and a folder are
// one name on Windows.
void requireDistinctOnWindows(const std::vector<PackagePath>& files);

// Whether one of the files is the file that `path` names below the install folder, as Windows
// reads it: "\" or "/" between folders, empty and "." folders skipped, letters folded; a file of
// the folder "basefolder" or "basepath" lies in the install folder itself.
bool installsFile(const std::vector<PackagePath>& files, std::string_view path);

} // namespace vantrim::vtzpack
