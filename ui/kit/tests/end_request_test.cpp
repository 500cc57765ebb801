// The end request: the main form is closed while an event is still being handled. Every box
// shown from then on returns at once, the error box of an escaping error included.
#include <gtest/gtest.h>

#include "formats/error.h"
#include "ui/kit/application.h"
#include "ui/kit/error_box.h"
#include "ui/kit/button.h"
#include "ui/kit/folder_chooser.h"
#include "ui/kit/form.h"
#include "ui/kit/message_box.h"
#include "ui/kit/timer.h"
#include "window_driver.h"

namespace vantrim::kit {
namespace {

TEST(EndRequest, DialogsAfterCloseReturnTwoAtOnceAndTheLoopEndsWhenTheHandlingReturns) {
    Application app;
    Form main({.caption = "Main", .closeBox = true});
    app.setMainForm(&main);
    Button install(main.body(), {.text = "Install", .place = {.bounds = {10, 10, 80, 25}}});
    Form dialog({.caption = "Dialog"});

    std::vector<int> results;
    bool noticeReturned = false, handlingEnded = false;
    install.onClick = [&] {
        // The user closes the main form while the operation lets messages run.
        PostMessageA(main.handle(), WM_CLOSE, 0, 0);
        app.processMessages();
        results.push_back(question("Show the log?"));
        notice("Installation complete.");
        noticeReturned = true;
        results.push_back(dialog.showModal());
        results.push_back(FolderChooser().choose("C:\\") ? 1 : 0);
        // An error that escapes an event from now on: its box returns at once too.
        guarded([] { throw Error("Stream read error"); });
        handlingEnded = true;
    };
    // Nothing may be shown: a box that appears is answered with Yes, so the test fails
    // instead of waiting.
    bool boxShown = false;
    testing::whenWindowAppears("TMessageForm", [&](HWND box) {
        boxShown = true;
        testing::pressKey(box, VK_RETURN);
    });
    bool errorBoxShown = false;
    Timer systemBoxes({.interval = 10});
    systemBoxes.onTimer = [&] {
        for (HWND box : testing::topWindowsOfClass("#32770")) {
            errorBoxShown = true;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    };
    PostMessageA(install.handle(), BM_CLICK, 0, 0);
    app.run();
    testing::stopWaiting();

    EXPECT_TRUE(handlingEnded);
    EXPECT_TRUE(noticeReturned);
    EXPECT_FALSE(boxShown);
    EXPECT_FALSE(errorBoxShown);
    EXPECT_EQ(results, (std::vector<int>{2, 2, 0}));
    EXPECT_TRUE(app.endRequested());
    EXPECT_TRUE(IsWindowVisible(main.handle())) << "the main form stays until the program ends";
}

} // namespace
} // namespace vantrim::kit
