#include "ui/kit/common_controls.h"

#include <commctrl.h>

namespace vantrim::kit {
namespace {

// The context from the program's own manifest resource, made once; none when the program
// carries no such resource (its windows then get whatever common controls the system has).
HANDLE commonControlsContext() {
    static const HANDLE context = [] {
        const HMODULE program = GetModuleHandleA(nullptr);
        if (!FindResourceA(program, MAKEINTRESOURCEA(kCommonControlsManifest), MAKEINTRESOURCEA(24)))
            return INVALID_HANDLE_VALUE;
        char path[MAX_PATH];
        const DWORD length = GetModuleFileNameA(program, path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return INVALID_HANDLE_VALUE;
        ACTCTXA request{sizeof request};
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID;
        request.lpSource = path;
        request.hModule = program;
        request.lpResourceName = MAKEINTRESOURCEA(kCommonControlsManifest);
        return CreateActCtxA(&request);
    }();
    return context;
}

using InitCommonControlsExFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);

} // namespace

CommonControlsScope::CommonControlsScope(DWORD classes) {
    if (const HANDLE context = commonControlsContext(); context != INVALID_HANDLE_VALUE)
        active_ = ActivateActCtx(context, &cookie_) != FALSE;
    if (!classes) return;
    // Within the context the library's name leads to version 6; loaded from the system
    // folder (the program restricts its DLL search to it) and kept for the program's life.
    if (const HMODULE library = LoadLibraryA("comctl32.dll")) {
        const auto initialise = reinterpret_cast<InitCommonControlsExFunction>(
            reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")));
        const INITCOMMONCONTROLSEX which{sizeof which, classes};
        if (initialise) initialise(&which);
    }
}

CommonControlsScope::~CommonControlsScope() {
    if (active_) DeactivateActCtx(0, cookie_);
}

} // namespace vantrim::kit
