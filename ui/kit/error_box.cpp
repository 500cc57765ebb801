#include "ui/kit/error_box.h"

#include <windows.h>

#include <exception>
#include <stdexcept>

#include "ui/kit/application.h"
#include "ui/kit/common_controls.h"
#include "ui/kit/modal_scope.h"

namespace vantrim::kit {

std::string errorBoxText(const std::string& message) {
    if (message.empty() || static_cast<unsigned char>(message.back()) <= static_cast<unsigned char>('.'))
        return message;
    return message + '.';
}

void showErrorBox(const std::string& message) {
    // After the end request every box returns at once, this one too: the program is ending.
    if (Application::current() && Application::current()->endRequested()) return;
    const HWND owner = GetActiveWindow();
    const std::string title = Application::current() ? Application::current()->title() : std::string();
    // The system box disables only its owner; the rest of the program waits too.
    ModalScope modal(owner);
    const CommonControlsScope commonControls;
    MessageBoxA(owner, errorBoxText(message).c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

void showCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& error) {
            showErrorBox(error.what());
        } catch (...) {
            // Nothing to say about an exception that carries no message.
            showErrorBox({});
        }
    } catch (...) {
        // Even the box failed (out of memory): nothing is left that could tell the user.
    }
}

} // namespace vantrim::kit
