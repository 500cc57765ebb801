#pragma once
// The error box: how an exception that escapes an event handler (a click, a timer tick, the
// creation or show step of a form) reaches the user. The program goes on afterwards.
#include <string>
#include <utility>

namespace vantrim::kit {

// The message as the box shows it: a full stop is appended when the message is not empty
// and its last character comes after "." in character-code order.
std::string errorBoxText(const std::string& message);

// The system's message box with the stop icon under the application title, owned by the
// window that is active now and modal to the whole program.
void showErrorBox(const std::string& message);

// Shows the exception being handled (call inside a catch block).
void showCurrentException() noexcept;

// Runs one event handler; whatever it throws ends in the error box.
template <typename Handler>
void guarded(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        showCurrentException();
    }
}

} // namespace vantrim::kit
