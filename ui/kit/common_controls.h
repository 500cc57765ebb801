#pragma once
// The system's common controls, for the few windows that need them: the system's own dialogs
// (the error box, the save dialog) and the folder chooser's tree. The program's own windows do
// without them: loading the library took tens of milliseconds of every start, so the manifest
// the system reads at start asks for no version of it.
//
// Inside a scope, the program's manifest resource kCommonControlsManifest (when it carries
// one) is the active activation context: its dependency on common controls 6 gives those
// dialogs and controls the system's current look.
#include <windows.h>

namespace vantrim::kit {

// The resource id (type RT_MANIFEST) of the manifest with the common controls dependency; ids
// 1 to 16 are the system's own.
constexpr int kCommonControlsManifest = 101;

class CommonControlsScope {
public:
    // Activates the context, loads the library and registers the given classes (ICC_...).
    explicit CommonControlsScope(DWORD classes = 0);
    CommonControlsScope(const CommonControlsScope&) = delete;
    CommonControlsScope& operator=(const CommonControlsScope&) = delete;
    ~CommonControlsScope();

private:
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

} // namespace vantrim::kit
