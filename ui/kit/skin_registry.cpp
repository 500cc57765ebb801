#include "ui/kit/skin_registry.h"

#include <windows.h>

#include <optional>

#include "formats/error.h"
#include "ui/kit/system_colour_skin.h"
#include "ui/kit/system_look.h"

namespace vantrim::kit {
namespace {

// Plain grey and blue, built in, so that a window can be drawn before any skin is
// registered or when the registered one could not be read.
constexpr const char* kBaseLook = R"(orvik-skin 1
[skin]
display-name = Base look
[frame]
border-width = 1
caption-height = 26
title-font = Tahoma
title-font-height = 11
border = #6B7B8C
border-inactive = #A0A8B0
caption = #D4DCE6
caption-inactive = #E8ECF0
title = #000000
title-inactive = #6B7B8C
[caption-buttons]
width = 36
glyph-size = 9
glyph = #000000
glyph-inactive = #6B7B8C
hot = #C0CCDA
pressed = #A8B8CC
close-hot = #C42B1C
close-pressed = #9E2216
close-glyph-hot = #FFFFFF
minimise-image = 10 1.2 : 0.5,5.5 9.5,5.5
close-image = 10 1.2 : 0.5,0.5 9.5,9.5 / 9.5,0.5 0.5,9.5
[button]
radius = 2
face = #F0F0F0
border = #8C96A0
text = #000000
hot-face = #E5F1FB
hot-border = #3C7FB1
hot-text = #000000
pressed-face = #CCE4F7
pressed-border = #2C628B
pressed-text = #000000
disabled-face = #F4F4F4
disabled-border = #BFBFBF
disabled-text = #838383
focus-ring = #3C7FB1
default-border = #3C7FB1
[check-box]
box-size = 13
face = #FFFFFF
border = #707070
text = #000000
hot-face = #E5F1FB
hot-border = #3C7FB1
pressed-face = #CCE4F7
pressed-border = #2C628B
disabled-face = #F4F4F4
disabled-border = #BFBFBF
disabled-text = #838383
checked-face = #FFFFFF
checked-border = #707070
mark = #000000
check-image = 13 1.6 : 3,6.8 5.6,9.4 10.2,3.8
[progress-bar]
track = #E6E6E6
border = #BCBCBC
fill = #06B025
fill-end = #06B025
[edit]
border = #7A7A7A
hot-border = #3C7FB1
focus-border = #3C7FB1
[message-box]
font = Tahoma
font-height = 11
background = #FFFFFF
text = #000000
footer = #F0F0F0
footer-line = #DFDFDF
[question-icon]
size = 32
disc = #3C7FB1
mark = #FFFFFF
)";

struct Registered {
    std::string name;
    Skin skin;
};

std::optional<Registered>& registered() {
    static std::optional<Registered> skin;
    return skin;
}

// The current skin in the system's colours, made when high contrast first asks for it and
// again after the skin or the system's colours changed. Made between messages, never while a
// painter holds parts of it.
std::optional<Skin>& inSystemColoursNow() {
    static std::optional<Skin> skin;
    return skin;
}

} // namespace

const Skin& baseLook() {
    static const Skin skin = parseSkin(kBaseLook);
    return skin;
}

void registerSkin(const std::string& name, Skin skin) {
    registered() = Registered{name, std::move(skin)};
    inSystemColoursNow().reset();
}

void unregisterSkin() {
    registered().reset();
    inSystemColoursNow().reset();
}

void systemColoursChanged() { inSystemColoursNow().reset(); }

const Skin& currentSkin() {
    const Skin& skin = registered() ? registered()->skin : baseLook();
    if (!highContrast()) return skin;
    std::optional<Skin>& shown = inSystemColoursNow();
    if (!shown) shown = inSystemColours(skin);
    return *shown;
}

const std::string& currentSkinName() {
    static const std::string none;
    return registered() ? registered()->name : none;
}

std::string dataResource(const std::string& name) {
    const HMODULE module = GetModuleHandleA(nullptr);
    const HRSRC found = FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(10));   // RT_RCDATA
    const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) throw Error("The program has no resource " + name);
    return std::string(static_cast<const char*>(bytes), SizeofResource(module, found));
}

} // namespace vantrim::kit
