#include "e2e/driver/save_dialog.h"

#include <dlgs.h>

namespace vantrim::e2e {
namespace {

constexpr const char* kDialogClass = "#32770";
constexpr const char* kSaveCaption = "Save As";

// The name field: an edit inside the name combo box of newer dialogs, else the edit of the
// older layout.
UiWindow nameField(const UiWindow& dialog) {
    if (const HWND combo = GetDlgItem(dialog.handle(), cmb13)) {
        const auto edits = UiWindow(combo).children("Edit");
        if (!edits.empty()) return edits.front();
    }
    if (const HWND edit = GetDlgItem(dialog.handle(), edt1)) return UiWindow(edit);
    throw DriverError("The save dialog has no file name field:\n" + dialog.describe());
}

} // namespace

void saveAs(Program& program, const std::string& path) {
    const UiWindow dialog = program.window(kDialogClass, Caption::exactly(kSaveCaption));
    const UiWindow name = nameField(dialog);
    name.type(path);
    program.waitUntil("the file name " + quoted(path) + " in the save dialog", [&] { return name.text() == path; });
    const HWND save = GetDlgItem(dialog.handle(), IDOK);
    if (!save) throw DriverError("The save dialog has no Save button:\n" + dialog.describe());
    UiWindow(save).click();
    program.waitUntilGone(dialog);
}

} // namespace vantrim::e2e
