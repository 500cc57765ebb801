// The notice and the question box: their texts, their keys and their size.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/kit/application.h"
#include "ui/kit/message_box.h"
#include "window_driver.h"

namespace vantrim::kit {
namespace {

using testing::childrenOfClass;
using testing::pressKey;
using testing::whenWindowAppears;
using testing::windowText;

// The rectangles are in screen coordinates, as GetWindowRect gives them.
struct Seen {
    std::string caption, text;
    std::vector<std::string> buttons;
    RECT box{}, label{};
};

// Reads the caption, the first label's text and rectangle, and the captions of all buttons. The
// captions are sorted so that the order in which the buttons were created does not matter.
Seen look(HWND box) {
    Seen seen{windowText(box), {}, {}, {}, {}};
    GetWindowRect(box, &seen.box);
    const auto labels = childrenOfClass(box, "VantrimLabel");
    if (!labels.empty()) {
        seen.text = windowText(labels.front());
        GetWindowRect(labels.front(), &seen.label);
    }
    for (HWND button : childrenOfClass(box, "Button")) seen.buttons.push_back(windowText(button));
    std::sort(seen.buttons.begin(), seen.buttons.end());
    return seen;
}

class MessageBoxTest : public ::testing::Test {
protected:
    // Runs after every test, even one that failed. A watcher left over from one test therefore
    // never answers a box in the next.
    void TearDown() override { testing::stopWaiting(); }
    Application app;
};

TEST_F(MessageBoxTest, QuestionAnswersYesOnEnterAndNoOnEscape) {
    struct Case {
        WPARAM key;
        int result;
    };
    // 6 and 7 are IDYES and IDNO. Each pass installs a new watcher before question() blocks, and
    // the key it presses ends the box's modal loop.
    for (const Case& c : {Case{VK_RETURN, 6}, Case{VK_ESCAPE, 7}}) {
        Seen seen;
        whenWindowAppears("TMessageForm", [&](HWND box) {
            seen = look(box);
            pressKey(box, c.key);
        });
        EXPECT_EQ(question("Show the log?"), c.result) << "key " << c.key;
        EXPECT_EQ(seen.caption, "Confirm");
        EXPECT_EQ(seen.text, "Show the log?");
        // The '&' marks the accelerator letter of each button.
        EXPECT_EQ(seen.buttons, (std::vector<std::string>{"&No", "&Yes"}));
    }
}

TEST_F(MessageBoxTest, QuestionAnswersByTheAcceleratorsOfYesAndNoWithOrWithoutAlt) {
    struct Case {
        UINT message;   // a letter as the keyboard gives it, alone or with Alt held
        WPARAM letter;
        int result;
    };
    // The last case uses 'N' in capitals with Alt, so the accelerator match must not depend on
    // case.
    for (const Case& c : {Case{WM_CHAR, 'y', 6}, Case{WM_CHAR, 'n', 7}, Case{WM_SYSCHAR, 'y', 6},
                          Case{WM_SYSCHAR, 'N', 7}}) {
        whenWindowAppears("TMessageForm", [&](HWND box) {
            const HWND focus = GetFocus();
            // The letter goes to the focused control when that control is inside the box,
            // otherwise to the box itself. An lParam of 1 is a repeat count of one.
            PostMessageA(focus && IsChild(box, focus) ? focus : box, c.message, c.letter, 1);
        });
        EXPECT_EQ(question("Show the log?"), c.result) << "letter " << static_cast<char>(c.letter);
    }
}

TEST_F(MessageBoxTest, NoticeShowsTheTitleAndClosesOnEnterOrEscape) {
    app.setTitle("Vantrim Installer");
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        Seen seen;
        whenWindowAppears("TMessageForm", [&](HWND box) {
            seen = look(box);
            pressKey(box, key);
        });
        notice("Installation complete.");
        // A notice takes the application's title as its caption, where a question uses "Confirm".
        EXPECT_EQ(seen.caption, "Vantrim Installer");
        EXPECT_EQ(seen.text, "Installation complete.");
        EXPECT_EQ(seen.buttons, (std::vector<std::string>{"OK"}));
    }
}

TEST_F(MessageBoxTest, BoxIsSizedToItsTextWhichWrapsAtHalfTheScreen) {
    const std::string sentence = "Every file of the package will be written to the folder you chose. ";
    std::string longText;
    // Twelve copies of the sentence make text far wider than half the screen, so it has to wrap.
    for (int i = 0; i < 12; ++i) longText += sentence;
    Seen small, large;
    for (auto [text, seen] : {std::pair{std::string("Go on?"), &small}, std::pair{longText, &large}}) {
        // Each watcher captures its own Seen pointer by value, so each box writes into its own
        // record.
        whenWindowAppears("TMessageForm", [&, seen = seen](HWND box) {
            *seen = look(box);
            pressKey(box, VK_RETURN);
        });
        question(text);
    }
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The short text fits on one line, so its label height serves as the height of one line.
    const int lineHeight = small.label.bottom - small.label.top;
    EXPECT_LT(small.box.right - small.box.left, large.box.right - large.box.left);
    EXPECT_LE(large.label.right - large.label.left, screenWidth / 2);
    // The wrapped label must be no wider than half the screen but wider than 0.4 of it. The text
    // therefore fills close to the wrap width.
    EXPECT_GT(large.label.right - large.label.left, screenWidth / 2 - screenWidth / 10) << "wraps well before";
    EXPECT_GE(large.label.bottom - large.label.top, 4 * lineHeight) << "the long text wraps";
    // Centred on the screen (the work area may leave out a taskbar).
    EXPECT_NEAR((large.box.left + large.box.right) / 2, screenWidth / 2, 2);
    // Horizontally the box must sit within 2 pixels of the screen's centre. Vertically the
    // tolerance is a twentieth of the screen height.
    EXPECT_NEAR((large.box.top + large.box.bottom) / 2, screenHeight / 2, screenHeight / 20);
}

} // namespace
} // namespace vantrim::kit
