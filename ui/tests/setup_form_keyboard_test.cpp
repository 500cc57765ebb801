// The main window at the keyboard: Tab reaches every control in the window's order, the
// focused control shows a cue drawn by the skin, and in high contrast every control paints in
// the system's colours. Pixels are read from what each control paints into a bitmap of ours
// (WM_PRINTCLIENT, the path its double buffer takes too).
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>

#include "formats/archive_name.h"
#include "ui/kit/skin_registry.h"
#include "ui/tests/high_contrast_scheme.h"
#include "ui/tests/setup_form_fixture.h"

namespace vantrim::ui::testing {
namespace {

// What a control paints of itself, pixel by pixel.
class Painted {
public:
    explicit Painted(HWND control) {
        RECT all;
        GetClientRect(control, &all);
        width_ = all.right;
        height_ = all.bottom;
        const HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height_, 1, 32, BI_RGB};
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        // A colour no control paints, so that a pixel left alone shows.
        RECT area{0, 0, width_, height_};
        SetBkColor(dc_, RGB(1, 2, 3));
        ExtTextOutA(dc_, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
        SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT);
        GdiFlush();
    }
    ~Painted() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Painted(const Painted&) = delete;
    Painted& operator=(const Painted&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    COLORREF at(int x, int y) const {
        const std::uint32_t p = bits_[static_cast<size_t>(y) * width_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    int count(COLORREF colour) const {
        int n = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) n += at(x, y) == colour;
        return n;
    }
    // Whether every pixel of the rectangle's outline (one pixel wide) has the colour.
    bool outlined(const RECT& r, COLORREF colour) const {
        for (int x = r.left; x < r.right; ++x)
            if (at(x, r.top) != colour || at(x, r.bottom - 1) != colour) return false;
        for (int y = r.top; y < r.bottom; ++y)
            if (at(r.left, y) != colour || at(r.right - 1, y) != colour) return false;
        return true;
    }

private:
    int width_ = 0, height_ = 0;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};

// A backup archive for the folder-box text, removed again when the test ends.
class ArchiveFor {
public:
    explicit ArchiveFor(const std::string& folderText) : path_(archivePathFor(folderText)) {
        TempFolder::writeFile(path_, "archive");
    }
    ~ArchiveFor() { DeleteFileA(path_.c_str()); }
    ArchiveFor(const ArchiveFor&) = delete;
    ArchiveFor& operator=(const ArchiveFor&) = delete;

private:
    std::string path_;
};

class Keyboard : public SetupFormTest {
protected:
    // The name of the focused control, after a Tab.
    std::string tab(SetupForm& form) {
        pressKey(form.handle(), VK_TAB);
        application.processMessages();
        const std::map<HWND, std::string> names = {
            {form.Edit1.handle(), "Edit1"},     {form.Button5.handle(), "Button5"}, {form.CheckBox1.handle(), "CheckBox1"},
            {form.Button4.handle(), "Button4"}, {form.Button6.handle(), "Button6"}, {form.Button3.handle(), "Button3"}};
        const auto found = names.find(GetFocus());
        return found == names.end() ? "(" + classOf(GetFocus()) + ")" : found->second;
    }
};

TEST_F(Keyboard, TabGoesFolderBoxChangeBackupBoxInstallRestoreCloseAndRoundPassingAHiddenRestore) {
    const ArchiveFor archive("C:\\Ship");
    auto form = makeForm();
    form->show();
    application.processMessages();
    ASSERT_TRUE(form->Button4.focused()) << "the window opens with the focus on Install";
    form->Edit1.setText("C:\\Ship");
    ASSERT_TRUE(form->Button6.visible());
    std::vector<std::string> order;
    for (int i = 0; i < 7; ++i) order.push_back(tab(*form));
    EXPECT_EQ(order, (std::vector<std::string>{"Button6", "Button3", "Edit1", "Button5", "CheckBox1", "Button4",
                                               "Button6"}));
    form->Edit1.setText("C:\\Other");
    ASSERT_FALSE(form->Button6.visible());
    form->Button4.setFocus();
    order.clear();
    for (int i = 0; i < 3; ++i) order.push_back(tab(*form));
    EXPECT_EQ(order, (std::vector<std::string>{"Button3", "Edit1", "Button5"}));
}

TEST_F(Keyboard, EnterPressesTheFocusedButtonAndSpaceTogglesTheBackupBox) {
    auto form = makeForm();
    form->show();
    application.processMessages();
    form->CheckBox1.setFocus();
    pressKey(form->handle(), VK_SPACE);
    application.processMessages();
    EXPECT_FALSE(form->CheckBox1.checked()) << "Space unticks the focused box";
    pressKey(form->handle(), VK_RETURN);
    application.processMessages();
    EXPECT_FALSE(application.endRequested()) << "Enter on the box presses nothing: the window has no default button";
    form->Button3.setFocus();
    pressKey(form->handle(), VK_RETURN);
    application.processMessages();
    EXPECT_TRUE(application.endRequested()) << "Enter pressed the focused Close";
}

// The focus cue, as the keyboard shows it: a ring inside the focused button's border, a ring
// round the focused box, both in the skin's focus colour; none on the same controls unfocused.
TEST_F(Keyboard, TheFocusedButtonAndBoxShowARingInTheSkinsFocusColour) {
    auto form = makeForm();
    form->show();
    application.processMessages();
    const COLORREF ring = kit::currentSkin().button.focusRing;
    const auto ringOf = [&](const Painted& p, int in) {
        return p.at(p.width() / 2, in) == ring && p.at(p.width() / 2, p.height() - 1 - in) == ring &&
               p.at(in, p.height() / 2) == ring && p.at(p.width() - 1 - in, p.height() / 2) == ring;
    };
    // The cues show once the keyboard is used, as in the system's dialogs.
    pressKey(form->handle(), VK_TAB);
    application.processMessages();
    const int line = std::max(1, MulDiv(1, form->dpi(), 96));
    const int inner = 2 * line + MulDiv(1, form->dpi(), 96);   // the strong border, then the gap
    for (kit::Button* button : {&form->Button5, &form->Button3}) {
        {
            button->setFocus();
            const Painted focused(button->handle());
            EXPECT_TRUE(ringOf(focused, inner)) << windowText(button->handle());
        }
        form->CheckBox1.setFocus();
        const Painted plain(button->handle());
        EXPECT_FALSE(ringOf(plain, inner)) << windowText(button->handle()) << " unfocused";
    }
    {
        const Painted focused(form->CheckBox1.handle());
        EXPECT_TRUE(ringOf(focused, 0)) << "the box without text has its ring round the box";
    }
    form->Button4.setFocus();
    const Painted plain(form->CheckBox1.handle());
    EXPECT_FALSE(ringOf(plain, 0)) << "no ring round the box unfocused";
}

using HighContrast = Keyboard;

TEST_F(HighContrast, EveryControlPaintsInTheSystemsColoursInsteadOfTheSkinsAndItsOwn) {
    package.head = {"MV Nordlys", dir / "Vantrim"};
    writePackageFile();
    auto form = makeForm();
    form->show();
    application.processMessages();
    pressKey(form->handle(), VK_TAB);   // the focus cues show
    application.processMessages();
    // Set after the window was made: what its controls were given then (black text, a blue
    // address, white and the title bar's gradient colour behind) must give way as they paint.
    const HighContrastScheme scheme;
    const COLORREF window = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF face = GetSysColor(COLOR_BTNFACE), faceText = GetSysColor(COLOR_BTNTEXT);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    ASSERT_EQ(window, RGB(0, 0, 0));
    ASSERT_EQ(text, RGB(255, 255, 255));
    ASSERT_EQ(highlight, RGB(26, 235, 255));

    {
        const Painted panel(form->cxGroupBox1.handle());
        EXPECT_EQ(panel.count(window), panel.width() * panel.height()) << "the window's background";
    }
    for (const kit::Label* label : {&form->Label3, &form->Label2, &form->Label10, &form->cxLabel1}) {
        const Painted p(label->handle());
        EXPECT_GT(p.count(text), 10) << windowText(label->handle()) << ": text in the window-text colour";
        EXPECT_GT(p.count(window), p.width() * p.height() / 4) << windowText(label->handle()) << ": on the window colour";
        EXPECT_EQ(p.count(RGB(0, 0, 255)), 0) << windowText(label->handle()) << ": no blue of its own";
    }
    {
        form->Button4.setFocus();
        const Painted install(form->Button4.handle());
        const Painted close(form->Button3.handle());
        const int w = close.width(), h = close.height();
        EXPECT_EQ(close.at(w / 2, 0), faceText) << "the border in the button-text colour";
        EXPECT_EQ(close.at(4, h / 2), face) << "the face in the button-face colour";
        EXPECT_GT(close.count(faceText), 2 * w + 20) << "border and text in the button-text colour";
        EXPECT_EQ(install.at(w / 2, 0), highlight) << "the focused button's border in the highlight colour";
        const int line = std::max(1, MulDiv(1, form->dpi(), 96));
        EXPECT_EQ(install.at(w / 2, 2 * line + MulDiv(1, form->dpi(), 96)), highlight) << "and its focus ring";
    }
    {
        form->CheckBox1.setFocus();
        const Painted box(form->CheckBox1.handle());
        EXPECT_EQ(box.at(box.width() / 2, 0), highlight) << "the ring round the focused box";
        EXPECT_GT(box.count(text), 10) << "the box's border and tick in the window-text colour";
    }
    {
        form->ProgressBar1.setRange(0, 100);
        form->ProgressBar1.setPosition(50);
        const Painted bar(form->ProgressBar1.handle());
        const int w = bar.width(), h = bar.height();
        EXPECT_EQ(bar.at(w / 2, 0), text) << "the bar's border";
        EXPECT_EQ(bar.at(w / 4, h / 2), highlight) << "the done part";
        EXPECT_EQ(bar.at(3 * w / 4, h / 2), window) << "the part to do";
    }
    {
        form->Button5.setFocus();   // the folder box in its resting colour: the title bar's gradient
        const Painted folder(form->Edit1.handle());
        EXPECT_EQ(folder.at(folder.width() - 3, folder.height() / 2), window) << "the folder box's background";
        EXPECT_GT(folder.count(text), 10) << "its text";
    }
}

} // namespace
} // namespace vantrim::ui::testing
