// A malformed skin ends start-up with the start-up error notice; no form is made.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "ui/kit/tests/window_driver.h"

namespace vantrim::app {
namespace {

using namespace kit::testing;

TEST(Startup, ABrokenSkinEndsStartUpWithTheNotice) {
    bool formMade = false;
    std::string caption, text;
    // The watcher presses Enter on the notice. Without it, runProgram would stay blocked in the
    // modal box.
    whenWindowAppears("TMessageForm", [&](HWND box) {
        caption = windowText(box);
        text = windowText(childrenOfClass(box, "VantrimLabel").at(0));
        pressKey(box, VK_RETURN);
    });
    // The skin is parsed and registered before the factory is called, so a parse error leaves
    // formMade false.
    const int exitCode = runProgram([&]() -> kit::FormPtr<kit::Form> {
        formMade = true;
        return kit::create<kit::Form>(kit::Form::Args{});
    });
    stopWaiting();
    EXPECT_NE(exitCode, 0);
    EXPECT_FALSE(formMade);
    EXPECT_EQ(caption, "Vantrim Installer");
    // The skin parser's message, with its line number, follows the standard head and lead lines
    // unchanged.
    EXPECT_EQ(text,
              "The installer has encountered a critical error and cannot continue.\n\n\r"
              "The error text from system reads:\n\r"
              "Skin line 3: \"#9DB4D\" is not a colour (#RRGGBB)");
}

} // namespace
} // namespace vantrim::app
