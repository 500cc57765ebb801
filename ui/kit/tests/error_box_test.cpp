// The error box: the full-stop rule, and an event handler that throws does not stop the loop.
#include <gtest/gtest.h>

#include "formats/error.h"
#include "ui/kit/application.h"
#include "ui/kit/error_box.h"
#include "ui/kit/form.h"
#include "ui/kit/timer.h"
#include "window_driver.h"

namespace vantrim::kit {
namespace {

// The cases show the rule: a full stop is added only when the last character sorts after '.'. '!',
// ' ', ',' and ')' sort before it, so nothing is added. '5', letters and the byte 0xE9 sort after
// it, so a stop is added. Text already ending in '.' and empty text stay as they are.
TEST(ErrorBox, AppendsAFullStopOnlyAfterCharactersThatComeAfterTheDot) {
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"Stream read error", "Stream read error."},
        {"Stream read error.", "Stream read error."},
        {"Stop!", "Stop!"},
        {"Ends in a blank ", "Ends in a blank "},
        {"Ends in a comma,", "Ends in a comma,"},
        {"Code 5", "Code 5."},
        {"(see log)", "(see log)"},
        {"a/b", "a/b."},
        {"caf\xE9", "caf\xE9."},   // a character above 127 comes after "." too
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(errorBoxText(c.message), c.shown) << '"' << c.message << '"';
}

struct SystemBox {
    std::string caption, text;
    bool stopIcon = false;
};

// The system's message box, read and closed with OK.
SystemBox readAndClose(HWND box) {
    // The caption is the box's own window text.
    SystemBox seen{testing::windowText(box), {}, false};
    // The box's Static children hold either the icon or the message text. stopIcon stays true once
    // any child shows the system's IDI_HAND icon.
    for (HWND child : testing::childrenOfClass(box, "Static")) {
        const auto icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        if (icon) seen.stopIcon = seen.stopIcon || icon == LoadIconA(nullptr, IDI_HAND);
        else if (!testing::windowText(child).empty()) seen.text = testing::windowText(child);
    }
    // The click is posted rather than sent, so the watcher returns first. The box then closes from
    // its own modal loop as if OK were clicked.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return seen;
}

TEST(ErrorBox, ATimerHandlerThatThrowsIsShownAndTheLoopGoesOn) {
    Application app;
    app.setTitle("Vantrim Installer");
    Form main({.caption = "Main"});
    app.setMainForm(&main);
    Timer timer({.interval = 10});
    int ticks = 0, ticksAfterTheBox = 0;
    bool boxClosed = false;
    SystemBox seen;
    timer.onTimer = [&] {
        // The first tick throws. Later ticks do nothing until the box has been read and closed,
        // including the ticks that arrive while the box's modal loop runs.
        if (++ticks == 1) throw Error("Stream read error");
        if (!boxClosed) return;
        // Still ticking after the error: the loop went on. Two more ticks, then end.
        if (++ticksAfterTheBox == 2) main.close();
    };
    testing::whenWindowAppears("#32770", [&](HWND box) {
        seen = readAndClose(box);
        boxClosed = true;
    });
    app.run();
    testing::stopWaiting();
    // The caption is the application's title, and the message has gained its full stop.
    EXPECT_EQ(seen.caption, "Vantrim Installer");
    EXPECT_EQ(seen.text, "Stream read error.");
    EXPECT_TRUE(seen.stopIcon);
    EXPECT_EQ(ticksAfterTheBox, 2);
}

TEST(ErrorBox, AnErrorInTheShowStepIsShownAndTheFormIsShownAllTheSame) {
    Application app;
    Form form({.caption = "Shown"});
    form.onShow = [] { throw Error("Cannot open file."); };
    SystemBox seen;
    testing::whenWindowAppears("#32770", [&](HWND box) { seen = readAndClose(box); });
    form.show();
    MSG msg;
    while (seen.text.empty() && GetMessageA(&msg, nullptr, 0, 0)) app.dispatch(msg);
    testing::stopWaiting();
    EXPECT_EQ(seen.text, "Cannot open file.");
    // The form stays visible even though its onShow handler threw.
    EXPECT_TRUE(IsWindowVisible(form.handle()));
}

} // namespace
} // namespace vantrim::kit
