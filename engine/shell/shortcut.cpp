/*
 * Creates a shell link through COM: the ShellLink object is created, its IShellLinkA interface
 * receives the target, arguments, description and working folder, and its IPersistFile interface
 * saves it under a wide-character path. Creation and interface failures raise Error with texts
 * built by filled and classIdText; the calls after that have no result checked.
 */
#include "engine/shell/shortcut.h"

#include <windows.h>
#include <shlobj.h>

#include <initializer_list>
#include <string>

#include "engine/shell/com_ptr.h"
#include "engine/shell/folder_part.h"
#include "formats/error.h"
#include "formats/win32/system_error.h"

namespace vantrim {
namespace {

constexpr const char* kCreateObjectError = "%s, ClassID: %s";
constexpr const char* kInterfaceNotSupported = "Interface not supported";

// Fills each "%s" of the pattern, in order, with the next text.
std::string filled(const std::string& pattern, std::initializer_list<std::string> texts) {
    std::string result;
    std::size_t from = 0;
    for (const std::string& text : texts) {
        // For "%s, ClassID: %s" with {"E", "{...}"} the result is "E, ClassID: {...}"; extra texts
        // are dropped and any unfilled "%s" stays as written.
        const std::size_t at = pattern.find("%s", from);
        if (at == std::string::npos) break;
        result += pattern.substr(from, at - from) + text;
        from = at + 2;
    }
    return result + pattern.substr(from);
}

std::string classIdText(REFCLSID id) {
    wchar_t wide[40] = {};
    // StringFromGUID2 counts the closing null, hence n - 1; a zero count on failure yields an
    // empty text.
    const int n = StringFromGUID2(id, wide, 40);
    return std::string(wide, wide + (n > 0 ? n - 1 : 0));   // the digits and braces are ASCII
}

std::wstring wideOf(const std::string& text) {
    const int size = static_cast<int>(text.size());
    // The first call only sizes the result in the ANSI code page; an empty text gives n of 0 and
    // an empty wide string.
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), n);
    return wide;
}

template <typename Interface>
ComPtr<Interface> queryInterface(IUnknown* object, REFIID id) {
    void* raw = nullptr;
    if (FAILED(object->QueryInterface(id, &raw)) || !raw) throw Error(kInterfaceNotSupported);
    return ComPtr<Interface>(static_cast<Interface*>(raw));
}

} // namespace

void createShortcut(const std::string& linkPath, const std::string& targetPath,
                    const std::string& arguments, const std::string& description) {
    // Converted first because IPersistFile::Save takes only a wide path.
    const std::wstring wideLinkPath = wideOf(linkPath);

    void* rawObject = nullptr;
    const HRESULT created = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                             IID_IUnknown, &rawObject);
    if (FAILED(created) || !rawObject)
        throw Error(filled(kCreateObjectError, {win32::systemErrorText(static_cast<DWORD>(created)),
                                                classIdText(CLSID_ShellLink)}));
    const ComPtr<IUnknown> object(static_cast<IUnknown*>(rawObject));
    const ComPtr<IShellLinkA> link = queryInterface<IShellLinkA>(object.get(), IID_IShellLinkA);
    const ComPtr<IPersistFile> file = queryInterface<IPersistFile>(object.get(), IID_IPersistFile);

    // A link that the shell refuses is lost without a word: the install goes on without it.
    link.get()->SetPath(targetPath.c_str());
    link.get()->SetArguments(arguments.c_str());
    link.get()->SetDescription(description.c_str());
    // A target with no "\" or ":" leaves the working folder empty; otherwise it keeps its trailing
    // separator.
    link.get()->SetWorkingDirectory(folderPart(targetPath).c_str());
    file.get()->Save(wideLinkPath.c_str(), FALSE);
}

} // namespace vantrim
