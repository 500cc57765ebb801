#include "ui/kit/save_dialog.h"

#include <windows.h>
#include <commdlg.h>

#include "ui/kit/application.h"
#include "ui/kit/modal_scope.h"

namespace vantrim::kit {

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
    ModalScope modal(dialog.hwndOwner);
    if (!GetSaveFileNameA(&dialog)) return std::nullopt;
    name.resize(name.find('\0'));
    return name;
}

} // namespace vantrim::kit
