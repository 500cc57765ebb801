// "Change": the folder chooser's answer goes into the folder box, but a drive's root or a
// system folder becomes a folder of the product's own below it.
#include <gtest/gtest.h>

#include <windows.h>

#include "engine/tests/redirected_shell_folders.h"
#include "ui/kit/tests/window_driver.h"
#include "ui/tests/setup_form_fixture.h"

namespace vantrim::ui::testing {
namespace {

using Change = SetupFormTest;

HWND buttonOf(HWND form, const std::string& text) {
    for (HWND button : childrenOfClass(form, "Button"))
        if (windowText(button) == text) return button;
    return nullptr;
}

TEST_F(Change, AConfirmedDriveRootOrSystemFolderGetsTheDefaultFoldersLastPart) {
    for (const char* folder : {"Documents", "Programs", "Other"}) std::filesystem::create_directories(dir / folder);
    // The shell's program files folder is the test's own.
    const vantrim::testing::RedirectedShellFolders folders(dir / "Documents", dir / "Programs");
    package.head = {"MV Nordlys", dir / "Tools\\Ship Planner"};
    writePackageFile();
    auto form = makeForm();
    form->show();

    const std::string programs = dir / "Programs";
    const struct {
        const char* name;
        std::string start;
        const char* button;
        std::string chosen;   // the folder that the chooser shows when it opens
        std::string box;      // the folder box afterwards
    } cases[] = {
        {"system folder", programs, "OK", programs, programs + "\\Ship Planner"},
        // A first install: the default folder is not there yet, so the chooser opens on the
        // folder that it goes into.
        {"nearest existing folder", programs + "\\Ship Planner", "OK", programs, programs + "\\Ship Planner"},
        {"drive root", "C:\\", "OK", "C:\\", "C:\\Ship Planner"},
        {"a folder of its own", dir / "Other", "OK", dir / "Other", dir / "Other"},
        {"cancelled", programs, "Cancel", programs, programs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->Edit1.setText(c.start);
        std::string shown;
        bool pressed = false;
        whenWindowAppears("TFolderChooser", [&](HWND chooser) {
            const auto paths = childrenOfClass(chooser, "Edit");
            if (!paths.empty()) shown = windowText(paths.front());
            if (const HWND button = buttonOf(chooser, c.button)) {
                pressed = true;
                PostMessageA(button, BM_CLICK, 0, 0);
            }
        });
        form->Button5.click();
        ASSERT_TRUE(pressed);
        // The tree spells the folders as the disk does.
        EXPECT_EQ(lstrcmpiA(shown.c_str(), c.chosen.c_str()), 0) << shown;
        EXPECT_EQ(lstrcmpiA(form->Edit1.text().c_str(), c.box.c_str()), 0) << form->Edit1.text();
        if (c.box == c.chosen) {
            EXPECT_EQ(form->Edit1.text(), shown);   // taken as the chooser spells it
        }
    }
}

} // namespace
} // namespace vantrim::ui::testing
