/*
 * Reads the high-contrast and animation settings, each of which can be overridden by a forced
 * value. A forced value, once set, wins until it is reset to nullopt. If the system query fails,
 * the result is no high contrast and animations on.
 */
#include "ui/kit/system_look.h"

#include <windows.h>

namespace vantrim::kit {
namespace {

// These live at namespace scope, so they are shared by every caller on every thread without
// locking.
std::optional<bool> forcedHighContrast;
std::optional<bool> forcedAnimations;

} // namespace

bool highContrast() {
    if (forcedHighContrast) return *forcedHighContrast;
    HIGHCONTRASTA settings{.cbSize = sizeof settings};
    // The size field has to be filled in before the query, as the structure requires.
    if (!SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof settings, &settings, 0)) return false;
    return (settings.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

bool animationsOn() {
    if (forcedAnimations) return *forcedAnimations;
    BOOL on = TRUE;
    // This starts as TRUE, and a failed query also yields true.
    if (!SystemParametersInfoA(SPI_GETCLIENTAREAANIMATION, 0, &on, 0)) return true;
    return on != FALSE;
}

void forceHighContrast(std::optional<bool> on) { forcedHighContrast = on; }
void forceAnimations(std::optional<bool> on) { forcedAnimations = on; }

} // namespace vantrim::kit
