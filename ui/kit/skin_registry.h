#pragma once
// The skin that draws every window: the one registered at start-up, or the base look that
// is in force until then (it draws the notice that reports a broken skin).
#include <string>

#include "ui/kit/skin.h"

namespace vantrim::kit {

void registerSkin(const std::string& name, Skin skin);
// The registered skin (or the base look); in high contrast the same in the system's colours.
const Skin& currentSkin();
// The system's colours changed (WM_SYSCOLORCHANGE): the high-contrast look is made again when
// next asked for.
void systemColoursChanged();
// Empty while the base look is in force.
const std::string& currentSkinName();
// Goes back to the base look (for tests).
void unregisterSkin();

const Skin& baseLook();

// The bytes of a data resource (RCDATA) of the executable; throws vantrim::Error when the
// executable has none of that name.
std::string dataResource(const std::string& name);

} // namespace vantrim::kit
