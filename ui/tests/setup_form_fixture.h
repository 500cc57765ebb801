#pragma once
// A main window made for one test: a package folder and an install folder of the test's own,
// the desktop shortcut into the test's folder, and the layer's application around it.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "formats/fields.h"
#include "formats/memory_stream.h"
#include "formats/package.h"
#include "formats/stamp.h"
#include "formats/tests/temp_folder.h"
#include "ui/kit/application.h"
#include "ui/kit/skin.h"
#include "ui/kit/skin_registry.h"
#include "ui/kit/tests/window_driver.h"
#include "ui/setup_form.h"

namespace vantrim::ui::testing {

using namespace kit::testing;
using vantrim::testing::TempFolder;

inline RECT rectIn(HWND child, HWND parent) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

inline LONG fontHeight(HWND hwnd) {
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight;
}

inline PackageEntry fileEntry(std::uint32_t action, const std::string& folder, const std::string& name,
                              const std::string& data) {
    return {action, folder, name, joinStamp({2020, 5, 17, 10, 30, 0}), std::vector<std::uint8_t>(data.begin(), data.end())};
}

class SetupFormTest : public ::testing::Test {
protected:
    SetupFormTest() {
        // The program's own skin: the frame's metrics decide where the command buttons start.
        kit::registerSkin("OrvikSkin", kit::parseSkin(kit::dataResource("ORVIKSKIN")));
        std::filesystem::create_directories(dir / "Desktop");
        package.head = {"MV Nordlys", dir / "Vantrim"};
        package.program = "bin\\Vantrim.exe";
        package.shortcut = "Vantrim.exe";
    }
    ~SetupFormTest() override {
        stopWaiting();
        kit::unregisterSkin();
    }

    // The package file beside the window's "program"; `cutTo` bytes of it when given.
    void writePackageFile(std::size_t cutTo = SIZE_MAX) const {
        MemoryStream bytes;
        writePackage(bytes, package);
        TempFolder::writeFile(dir / "SetupData.vtz", bytes.text().substr(0, cutTo));
    }

    kit::FormPtr<SetupForm> makeForm(TaskbarListSource taskbarList = systemTaskbarList) {
        SetupForm::Settings settings{.packageFolder = dir.path() + "\\",
                                     .install = {.desktopFolder = [this] { return dir / "Desktop"; }},
                                     .taskbarList = std::move(taskbarList)};
        auto form = kit::create<SetupForm>(std::move(settings));
        application.setMainForm(form.get());
        return form;
    }

    std::string installFolder() const { return dir / "Vantrim"; }

    kit::Application application;
    TempFolder dir;
    Package package;
};

} // namespace vantrim::ui::testing
