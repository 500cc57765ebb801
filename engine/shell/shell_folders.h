#pragma once
#include <windows.h>

#include <string>

namespace vantrim {

// Sets path to the file-system path of the shell folder with the CSIDL number folderId. Leaves
// path untouched when the shell's allocator cannot be had; raises
// "SHGetPathFromIDList failed : invalid pidl" when the folder cannot be located or has no
// file-system path (path is then left untouched as well).
void specialFolderPath(HWND owner, int folderId, std::string& path);

// The desktop's special folder path.
void desktopFolder(HWND owner, std::string& path);

} // namespace vantrim
