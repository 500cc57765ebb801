#pragma once
// What the user has asked of every window's look in Windows' settings: high contrast (paint in
// the system colours rather than the skin's) and animations (off: show the final layout at
// once, move and fade nothing). The layer reads both through these functions only, so a test
// or a demonstration can force either: Wine cannot change the settings themselves.
#include <optional>

namespace vantrim::kit {

// SPI_GETHIGHCONTRAST's HCF_HIGHCONTRASTON, unless forced.
bool highContrast();
// SPI_GETCLIENTAREAANIMATION, unless forced; true where the system does not know the setting.
bool animationsOn();

// Forces a setting for the rest of the process (std::nullopt: read the system's again).
void forceHighContrast(std::optional<bool> on);
void forceAnimations(std::optional<bool> on);

} // namespace vantrim::kit
