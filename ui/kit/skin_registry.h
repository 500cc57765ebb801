#pragma once
// The skin that draws every window: the one registered at start-up, or the base look that
// is in force until then (it draws the notice that reports a broken skin).
#include <string>

#include "ui/kit/skin.h"

namespace vantrim::kit {

void registerSkin(const std::string& name, Skin skin);
const Skin& currentSkin();
// Empty while the base look is in force.
const std::string& currentSkinName();
// Goes back to the base look (for tests).
void unregisterSkin();

const Skin& baseLook();

// The bytes of a data resource (RCDATA) of the executable; throws vantrim::Error when the
// executable has none of that name.
std::string dataResource(const std::string& name);

} // namespace vantrim::kit
