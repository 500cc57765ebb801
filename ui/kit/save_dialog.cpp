#include "ui/kit/save_dialog.h"

#include <windows.h>
#include <commdlg.h>

#include <string>

#include "formats/error.h"
#include "ui/kit/application.h"
#include "ui/kit/common_controls.h"
#include "ui/kit/modal_scope.h"

namespace vantrim::kit {
namespace {

using GetSaveFileNameFunction = BOOL(WINAPI*)(OPENFILENAMEA*);

// The common dialogs' library is loaded when the dialog is first shown, not when the program
// starts: it brings the printing system with it, which made the start-up noticeably slower.
// From the system folder only, by its full path.
GetSaveFileNameFunction getSaveFileName() {
    static const auto function = [] {
        char folder[MAX_PATH];
        const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
        const HMODULE library = length > 0 && length < MAX_PATH
                                    ? LoadLibraryA((std::string(folder, length) + "\\comdlg32.dll").c_str())
                                    : nullptr;
        return library ? reinterpret_cast<GetSaveFileNameFunction>(
                             reinterpret_cast<void*>(GetProcAddress(library, "GetSaveFileNameA")))
                       : nullptr;
    }();
    if (!function) throw Error("The save dialog cannot be shown: the system's common dialogs are missing");
    return function;
}

} // namespace

std::optional<std::string> SaveDialog::execute() {
    if (Application* app = Application::current(); app && app->endRequested()) return std::nullopt;
    // The system wants the pairs separated by NULs and the list ended by two.
    std::string filter = args_.filter;
    for (char& c : filter)
        if (c == '|') c = '\0';
    filter.append(2, '\0');
    std::string name(MAX_PATH * 4, '\0');
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = args_.initialFolder.empty() ? nullptr : args_.initialFolder.c_str();
    dialog.lpstrDefExt = args_.defaultExtension.empty() ? nullptr : args_.defaultExtension.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    // The dialog's library, loaded within the scope, and its windows get common controls 6.
    const CommonControlsScope commonControls;
    const GetSaveFileNameFunction show = getSaveFileName();
    ModalScope modal(dialog.hwndOwner);
    if (!show(&dialog)) return std::nullopt;
    name.resize(name.find('\0'));
    return name;
}

} // namespace vantrim::kit
