#pragma once
// The system's text for a Win32 error code, and the full path of a name, as the error
// messages show them.
#include <windows.h>

#include <string>

namespace vantrim::win32 {

// The system's message for the code, without its closing line break and full stop.
std::string systemErrorText(DWORD code);
// The name expanded to an absolute path (the name itself when that fails).
std::string fullPathOf(const std::string& name);

} // namespace vantrim::win32
