#pragma once
// Pictures of the program's windows for the demo: when the environment names a folder in
// VANTRIM_E2E_SHOTS, screenshot() saves what the screen shows of the window there as a PNG
// file; otherwise (the tests, with no display) it does nothing.
#include <string>

#include "e2e/driver/ui_window.h"

namespace vantrim::e2e {

// Saves `<folder>\<name>.png` once the window has painted itself.
void screenshot(const UiWindow& window, const std::string& name);

} // namespace vantrim::e2e
