#pragma once
// Every file below a folder, at any depth, as full paths built by joining names to the
// folder's text.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantrim {

// Appends the files in the order in which the file system lists them, depth first: a
// subfolder's files stand where the subfolder was listed. Hidden and system files are
// included; folders themselves are not listed. A link (a symbolic link to a file or a folder,
// a junction, a volume mounted in a folder: any reparse point) is never followed: a folder
// link is not entered, so a link back to an ancestor cannot make the walk go round for ever,
// and a file link is not listed, since its content is another file's, outside the folder.
// Nothing is appended when the folder does not exist.
// Raises "Cannot list the folder "<folder>". <system text>" for a folder whose search fails
// (access denied, a path longer than the system allows: more than 247 characters), and
// "Cannot back up "<path>": its name holds characters that the system's code page cannot
// hold." for a name with no exact 8-bit form (shown with "?" for each such character).
// With sizes, each file's length as the listing gave it is appended there too.
void enumerateFiles(const std::string& folder, std::vector<std::string>& paths,
                    std::vector<std::int64_t>* sizes = nullptr);

// The same walk, handing each file to found (its path, and its length as the listing gave it)
// as soon as the listing reaches it, so that work on the first files can begin meanwhile.
using FoundFile = std::function<void(const std::string& path, std::int64_t size)>;
void enumerateFiles(const std::string& folder, const FoundFile& found);

// What a walk of a folder's tree meets, each as the listing reaches it; any may be empty.
struct FolderTreeVisitor {
    FoundFile file = nullptr;                                        // a file that is no link
    std::function<void(const std::string& path)> folder = nullptr;   // a folder below the top, before its content
    std::function<void(const std::string& path, bool isFolder)> link = nullptr;   // a link, never followed
};

// The same walk, with the folders and the links that it meets.
void walkFolderTree(const std::string& folder, const FolderTreeVisitor& visitor);

} // namespace vantrim
