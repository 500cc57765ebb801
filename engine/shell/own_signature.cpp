#include "engine/shell/own_signature.h"

#include <windows.h>

#include <string>

#include "formats/error.h"

namespace vantrim {

std::optional<signing::Certificate> ownSigner() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) throw Error("The installer cannot find its own file, so it cannot check its signature");
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return signing::programSigner(path);
}

} // namespace vantrim
