#include "engine/shell/erase_folder.h"

#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <new>

#include "engine/errors.h"

namespace vantrim {
namespace {

// The shell reads a list of names, each ended by a zero byte and the list by another one.
constexpr std::size_t kSourceBufferSize = 261;
constexpr std::size_t kLongestPath = kSourceBufferSize - 2;

bool eraseWithShell(const std::string& path) {
    // A zero byte inside the path would end the first name early and make the rest a second
    // folder to delete.
    if (path.size() > kLongestPath || path.find('\0') != std::string::npos) return false;
    char source[kSourceBufferSize] = {};
    std::memcpy(source, path.data(), path.size());

    SHFILEOPSTRUCTA operation{};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = source;
    operation.pTo = nullptr;
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
    return SHFileOperationA(&operation) == 0;
}

} // namespace

bool eraseLoggingErrors(InstallState& state, const std::function<bool()>& erase) {
    try {
        return erase();
    } catch (const std::bad_alloc&) {
        state.log.push_back(kErrorPrefix + OutOfMemoryError().message());
        return false;
    } catch (const std::exception& e) {
        state.log.push_back(kErrorPrefix + std::string(e.what()));
        return false;
    }
}

bool eraseFolderTree(InstallState& state, const std::string& path) {
    return eraseLoggingErrors(state, [&] { return eraseWithShell(path); });
}

} // namespace vantrim
