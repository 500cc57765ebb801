// Every line of the longest texts the program shows (the refusals, a failure with a path of 259
// characters, the overwrite prompt for such a path) is drawn whole inside its label, at 96, 120
// and 144 dpi: the label is drawn as the screen shows it, and no glyph may reach its edge or
// lie beyond it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/install/failure_text.h"
#include "script.h"
#include "ui/ask_user_form.h"
#include "ui/kit/application.h"
#include "ui/kit/gdi.h"
#include "ui/kit/message_box.h"
#include "ui/kit/tests/window_driver.h"

namespace vantrim::ui {
namespace {

using kit::testing::childrenOfClass;
using kit::testing::whenWindowAppears;
using kit::testing::windowText;

const int kDpis[] = {96, 120, 144};

// A path of exactly 259 characters, the longest Windows opens: folders, then a long name.
std::string longPath() {
    std::string path = "C:\\Program Files\\Vantrim\\Ship Models\\Hull Sections\\";
    const std::string word = "Bulkhead_Frame_Detail_";
    while (path.size() + word.size() + 4 <= 259) path += word;
    while (path.size() < 255) path += 'X';
    path += ".dwg";
    return path;
}

// The control as it paints itself on the screen, at the given size (0x00RRGGBB).
std::vector<std::uint32_t> draw(HWND control, int width, int height) {
    SetWindowPos(control, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    std::vector<std::uint32_t> pixels;
    const kit::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    void* bits = nullptr;
    const kit::UniqueBitmap bitmap(kit::createPixelBitmap(nullptr, width, height, &bits));
    if (!dc || !bitmap || !bits) return pixels;
    {
        kit::SelectScope selected(dc.get(), bitmap.get());
        SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
        GdiFlush();
    }
    const auto* p = static_cast<const std::uint32_t*>(bits);
    for (int i = 0; i < width * height; ++i) pixels.push_back(p[i] & 0xFFFFFF);
    return pixels;
}

// Where the control's text lies at that size: the pixels that differ from the control drawn
// without its text (whatever lies behind it, the box's footer included).
struct Ink {
    int width = 0, height = 0;
    std::vector<bool> at;
    bool ink(int x, int y) const { return at[static_cast<size_t>(y) * width + x]; }
    int count() const { return static_cast<int>(std::count(at.begin(), at.end(), true)); }
};

Ink inkAt(HWND control, int width, int height) {
    const std::string text = windowText(control);
    const auto drawn = draw(control, width, height);
    SetWindowTextA(control, "");
    const auto bare = draw(control, width, height);
    SetWindowTextA(control, text.c_str());
    Ink ink{width, height, {}};
    for (size_t i = 0; i < drawn.size(); ++i) ink.at.push_back(drawn[i] != bare[i]);
    return ink;
}

// Every line whole: no letter touches the right edge (where the label cuts what goes on), and
// making the label taller shows nothing more (no line lies below its bottom).
void expectWhole(HWND control, const std::string& what) {
    SCOPED_TRACE(what + ": " + windowText(control).substr(0, 60));
    RECT window;
    GetWindowRect(control, &window);
    const int width = window.right - window.left, height = window.bottom - window.top;
    const Ink ink = inkAt(control, width, height);
    const int taller = inkAt(control, width, 3 * height).count();
    SetWindowPos(control, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_GT(ink.count(), 0) << "the text is drawn";
    for (int y = 0; y < height; ++y)
        ASSERT_FALSE(ink.ink(width - 1, y)) << "a letter is cut at the right edge, " << y << " pixels down";
    EXPECT_EQ(taller, ink.count()) << "text lies below the label's bottom";
}

void changeDpi(HWND form, int dpi) {
    RECT suggested{40, 30, 1000, 800};
    SendMessageA(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

class TextFitTest : public ::testing::Test {
protected:
    void TearDown() override { kit::testing::stopWaiting(); }

    // Shows the box, looks at its text at each dpi, closes it with Enter.
    void lookAtBox(const std::string& text, bool asQuestion) {
        bool seen = false;
        whenWindowAppears("TMessageForm", [&](HWND box) {
            for (int dpi : kDpis) {
                changeDpi(box, dpi);
                const auto labels = childrenOfClass(box, "VantrimLabel");
                ASSERT_EQ(labels.size(), 1u);
                expectWhole(labels.front(), std::to_string(dpi) + " dpi");
            }
            seen = true;
            kit::testing::pressKey(box, VK_RETURN);
        });
        if (asQuestion)
            kit::question(text);
        else
            kit::notice(text);
        EXPECT_TRUE(seen);
    }

    kit::Application app;
};

TEST_F(TextFitTest, TheRefusalsAndTheFailureWithTheLongestPathAreDrawnWholeInTheNoticeAndTheQuestion) {
    const std::string held = "Cannot create file \"" + longPath() +
                             "\". The process cannot access the file because it is being used by another process";
    const std::string texts[] = {
        "Vantrim cannot be installed in \"C:\\Program Files\", because it is a system folder: Vantrim's files "
        "would lie loose among everything else in it, and restoring a backup would erase all of it. Please "
        "choose a folder of its own below it, for example \"C:\\Program Files\\Vantrim\".",
        "Vantrim cannot be installed in \"C:\\Documents and Settings\", because it is a folder that holds system "
        "folders: Vantrim's files would lie loose among everything else in it, and restoring a backup would erase "
        "all of it. Please choose a folder of its own below it, for example \"C:\\Documents and "
        "Settings\\Vantrim\".",
        "Vantrim cannot be installed in \"D:\\\", because it is the root of a drive: Vantrim's files would lie "
        "loose among everything else in it, and restoring a backup would erase all of it. Please choose a folder "
        "of its own below it, for example \"D:\\Vantrim\".",
        "The backup made for \"C:\\Documents and Settings\" is not restored, because that is a folder that holds "
        "system folders: restoring it would erase everything in it. Vantrim belongs in a folder of its own below "
        "it, for example \"C:\\Documents and Settings\\Vantrim\".",
        "ERROR: " + failureText(held, ERROR_SHARING_VIOLATION, FailedStep::Backup),
        "ERROR: " + failureText(held, ERROR_SHARING_VIOLATION, FailedStep::Install),
        "ERROR: " + failureText("Cannot create file \"" + longPath() + "\". There is not enough space on the disk",
                                ERROR_DISK_FULL, FailedStep::Backup),
        "The installer has encountered a critical error and cannot continue.\n\n\rThe error text from system "
        "reads:\n\rCannot open file \"" + longPath() + "\". The system cannot find the path specified",
    };
    ASSERT_EQ(longPath().size(), 259u);
    for (const std::string& text : texts) {
        lookAtBox(text, false);
        lookAtBox(text, true);
    }
}

TEST_F(TextFitTest, TheOverwritePromptDrawsEveryLabelWholeForThePathOf259Characters) {
    auto form = kit::create<AskUserForm>();
    form->setFile(longPath(), "17.05.2020 10:30:00", "28.12.2021 23:59:58");
    for (int dpi : kDpis) {
        changeDpi(form->handle(), dpi);
        const HWND body = childrenOfClass(form->handle(), "VantrimPanel").front();
        std::vector<HWND> labels = childrenOfClass(body, "VantrimLabel");
        const auto path = childrenOfClass(body, "VantrimPathLabel");
        ASSERT_EQ(path.size(), 1u);
        labels.push_back(path.front());
        for (HWND label : labels) expectWhole(label, std::to_string(dpi) + " dpi");
    }
}

} // namespace
} // namespace vantrim::ui
