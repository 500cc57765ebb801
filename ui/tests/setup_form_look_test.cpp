// The main window's texts stay readable: the glowing ship name on the banner and "Progress ..."
// on the panel keep a contrast of 4.5:1 at every level of the glow, a ship name too wide for
// the banner ends in "..." left of the logo, and with animations off or in high contrast the
// window opens in its final layout with nothing glowing.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ui/kit/gdi.h"
#include "ui/kit/system_look.h"
#include "ui/kit/tests/contrast.h"
#include "ui/tests/setup_form_fixture.h"

namespace vantrim::ui::testing {
namespace {

using kit::testing::contrastRatio;

// Sends a single WM_TIMER straight to the timer's window, so a test advances an animation one step
// at a time without waiting for real time to pass.
void tick(kit::Timer& timer) { SendMessageA(timer.handle(), WM_TIMER, 1, 0); }

// The control as it paints itself, pixel by pixel (0x00RRGGBB).
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> at;
    COLORREF colour(int x, int y) const {
        const std::uint32_t p = at[static_cast<size_t>(y) * width + x];
        // Each pixel is stored as 0x00RRGGBB, while a COLORREF keeps red in its low byte, so the
        // channels are pulled apart and put back together in the other order.
        return RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
    }
};

Pixels paint(HWND control) {
    RECT client;
    GetClientRect(control, &client);
    Pixels pixels{client.right, client.bottom, {}};
    const kit::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    void* bits = nullptr;
    const kit::UniqueBitmap bitmap(kit::createPixelBitmap(nullptr, pixels.width, pixels.height, &bits));
    // If the DC, bitmap or bits cannot be made, the result keeps its size but holds no pixels.
    if (!dc || !bitmap || !bits) return pixels;
    {
        // The bitmap is selected only inside this block. GdiFlush makes GDI finish any batched
        // drawing before the CPU reads the bits.
        kit::SelectScope selected(dc.get(), bitmap.get());
        SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
        GdiFlush();
    }
    const auto* p = static_cast<const std::uint32_t*>(bits);
    // The top byte is dropped because GDI drawing leaves alpha undefined in a 32-bit DIB.
    for (int i = 0; i < pixels.width * pixels.height; ++i) pixels.at.push_back(p[i] & 0xFFFFFF);
    return pixels;
}

// Where the label's text lies: the pixels that change with its colour.
struct Ink {
    // These starting values mean a label that draws nothing leaves right at -1 and top above
    // bottom, so the loop over behind never runs and behind stays empty.
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    std::vector<bool> columns;   // a column holds ink
    std::set<COLORREF> behind;   // the colours beneath the text's box
};

// Paints the label once in black and once in white: any pixel that differs is text, including
// anti-aliased edges, and any pixel inside the text's box that stays the same is background. The
// label's own colour is put back afterwards.
Ink inkOf(kit::Label& label) {
    const COLORREF colour = label.colour();
    label.setColour(RGB(0, 0, 0));
    const Pixels drawn = paint(label.handle());
    label.setColour(RGB(255, 255, 255));
    const Pixels bare = paint(label.handle());
    label.setColour(colour);
    Ink ink;
    ink.columns.assign(static_cast<size_t>(drawn.width), false);
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x)
            if (drawn.colour(x, y) != bare.colour(x, y)) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
                ink.columns[static_cast<size_t>(x)] = true;
            }
    for (int y = std::max(ink.top, 0); y <= ink.bottom; ++y)
        for (int x = std::max(ink.left, 0); x <= ink.right; ++x)
            if (drawn.colour(x, y) == bare.colour(x, y)) ink.behind.insert(bare.colour(x, y));
    return ink;
}

// The runs of columns with ink, from left to right (letters, or a letter's parts).
std::vector<std::pair<int, int>> inkRuns(const Ink& ink) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < static_cast<int>(ink.columns.size()); ++x) {
        if (!ink.columns[static_cast<size_t>(x)]) continue;
        // Joins neighbouring columns, so ink in columns 3, 4, 5 and 9 gives the runs (3,5) and
        // (9,9).
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

class Look : public SetupFormTest {
protected:
    ~Look() override {
        // Puts the system's own settings back even when a test fails, so a forced state cannot
        // leak into later tests.
        kit::forceAnimations(std::nullopt);
        kit::forceHighContrast(std::nullopt);
    }
    void changeDpi(SetupForm& form, int dpi) {
        RECT suggested{0, 0, 2000, 1000};
        SendMessageA(form.handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }
    // Shown, slid in, with the longest ship name a package can carry.
    kit::FormPtr<SetupForm> shownForm(const std::string& shipName) {
        package.head.ship = shipName;
        writePackageFile();
        auto form = makeForm();
        form->show();
        // Runs the slide timer far enough that the banner and labels have reached their places
        // before any pixels are read.
        for (int i = 0; i < 28; ++i) tick(form->Timer2);
        return form;
    }
};

// Exactly 255 characters. "MV Nordlys" has 10, and each 26-character phrase is added until the
// name reaches 255; ten phrases make 270, which is then cut to 255.
std::string longShipName() {
    std::string name = "MV Nordlys";
    while (name.size() < 255) name += " Ship Name With Many Words";
    return name.substr(0, 255);
}

TEST_F(Look, TheShipNameKeeps45To1OnTheBannerAtEveryLevelOfTheGlow) {
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        auto form = shownForm(longShipName());
        changeDpi(*form, dpi);
        const Ink ink = inkOf(form->Label4);
        ASSERT_GE(ink.right, 0) << "the name is drawn";
        ASSERT_FALSE(ink.behind.empty());
        // 99 is above the highest contrast ratio possible (21), so the first value measured
        // replaces it.
        double least = 99;
        int darkest = 0;
        // By the 41 ticks that take the glow from 55 to 255 in the next test, 82 ticks cover both
        // a rise and a fall.
        for (int i = 0; i < 82; ++i) {
            tick(form->Timer1);
            for (COLORREF behind : ink.behind) {
                const double ratio = contrastRatio(form->Label4.colour(), behind);
                // The comma operator records the ratio and the glow level together, so a failure
                // names the level where contrast was lowest.
                if (ratio < least) least = ratio, darkest = form->glowLevel();
            }
        }
        EXPECT_GE(least, 4.5) << "at level " << darkest << ", on " << ink.behind.size() << " colours";
    }
}

TEST_F(Look, TheGlowStillMovesTheShipNamesAndProgresssGreyWithEveryStep) {
    auto form = shownForm("MV Nordlys");
    form->state().installRunning = true;
    std::set<COLORREF> names, progress;
    for (int i = 0; i < 41; ++i) {   // 55 up to 255
        tick(form->Timer1);
        names.insert(form->Label4.colour());
        progress.insert(form->Label14.colour());
    }
    EXPECT_GE(names.size(), 35u) << "a visible sweep";
    EXPECT_GE(progress.size(), 35u);
    // The red channel is used as the grey level. std::set orders COLORREFs numerically, and for
    // greys that order follows brightness, so begin is the darkest and rbegin the lightest.
    const auto grey = [](COLORREF c) { return GetRValue(c); };
    EXPECT_GE(grey(*names.rbegin()) - grey(*names.begin()), 90) << "from a light grey to white";
    EXPECT_GE(grey(*progress.rbegin()) - grey(*progress.begin()), 90);
}

TEST_F(Look, ProgressKeeps45To1OnThePanelAtEveryLevelWhileInstalling) {
    auto form = shownForm("MV Nordlys");
    form->state().installRunning = true;
    const Ink ink = inkOf(form->Label14);
    ASSERT_FALSE(ink.behind.empty());
    for (int i = 0; i < 82; ++i) {
        tick(form->Timer1);
        for (COLORREF behind : ink.behind)
            ASSERT_GE(contrastRatio(form->Label14.colour(), behind), 4.5) << "level " << int{form->glowLevel()};
    }
    form->state().installRunning = false;
    // Once the install has stopped, the colour Progress rests in must keep 4.5:1 as well.
    form->resetRunningLabelColour();
    for (COLORREF behind : ink.behind) EXPECT_GE(contrastRatio(form->Label14.colour(), behind), 4.5);
}

TEST_F(Look, TheWindowsOtherTextsAreReadableOnWhatLiesBehindThem) {
    auto form = shownForm("MV Nordlys");
    for (kit::Label* label : {&form->Label3, &form->Label5, &form->Label6, &form->Label7, &form->Label8,
                              &form->Label10, &form->Label9, &form->Label11, &form->Label2, &form->cxLabel1,
                              &form->Label14}) {
        const Ink ink = inkOf(*label);
        for (COLORREF behind : ink.behind)
            EXPECT_GE(contrastRatio(label->colour(), behind), 4.5) << label->text();
    }
}

TEST_F(Look, AShipNameTooWideForTheBannerEndsInThreeDotsLeftOfTheSweepAndStartsWhole) {
    for (const int dpi : {96, 120, 144}) {
        SCOPED_TRACE(dpi);
        auto form = shownForm(longShipName());
        changeDpi(*form, dpi);
        const Ink ink = inkOf(form->Label4);
        ASSERT_GE(ink.right, 0);
        // The banner's flat field ends where the stripe starts to sweep up: column 1280 of 2019.
        const int sweep = MulDiv(803 * 1280 / 2019, dpi, 96) - form->Label4.left() * dpi / 96;
        EXPECT_LT(ink.right, sweep) << "nothing under the sweep or the logo";
        EXPECT_GE(ink.left, 1) << "the first letter is whole";
        EXPECT_LE(ink.left, MulDiv(4, dpi, 96)) << "the name starts at the label's left";
        // "...": the last three runs of ink are dots, narrow and low.
        const auto runs = inkRuns(ink);
        ASSERT_GE(runs.size(), 4u);
        // A dot's run may span at most MulDiv(3, dpi, 96) columns past its first, which is 3, 4
        // and 5 at 96, 120 and 144 dpi.
        for (size_t i = runs.size() - 3; i < runs.size(); ++i)
            EXPECT_LE(runs[i].second - runs[i].first, MulDiv(3, dpi, 96)) << "a dot, run " << i;
        // The run just before the three dots is the last letter shown, and it must be wider than a
        // single column.
        const int letterWidth = runs[runs.size() - 4].second - runs[runs.size() - 4].first;
        EXPECT_GT(letterWidth, 0);
    }
}

TEST_F(Look, AShortShipNameStaysCentredInItsLabel) {
    auto form = shownForm("MV Nordlys");
    const Ink ink = inkOf(form->Label4);
    // The middle of the ink's box is compared with the middle of the label, allowing 3 pixels of
    // difference.
    const int middle = (ink.left + ink.right) / 2;
    EXPECT_NEAR(middle, form->Label4.width() / 2, 3);
}

struct CalmCase {
    const char* name;
    bool animations, highContrast;
};

TEST_F(Look, WithoutAnimationsOrInHighContrastTheWindowOpensInPlaceAndNothingGlows) {
    for (const CalmCase& c : {CalmCase{"animations off", false, false}, CalmCase{"high contrast", true, true}}) {
        SCOPED_TRACE(c.name);
        kit::forceAnimations(c.animations);
        kit::forceHighContrast(c.highContrast);
        writePackageFile();
        auto form = makeForm();
        // Already at 1, the place AnimationsTurnedOff ends at, even before show; the slide is
        // never used.
        EXPECT_EQ(form->Image1.top(), 1) << "in place before the window is first shown";
        form->show();
        EXPECT_EQ(form->Image1.top(), 1);
        EXPECT_EQ(form->Label4.top(), 6);
        for (const kit::Button* button : {&form->Button3, &form->Button4, &form->Button6})
            EXPECT_EQ(button->top(), form->outerHeight() - 109);
        EXPECT_FALSE(form->Timer1.enabled());
        EXPECT_FALSE(form->Timer2.enabled());
        form->state().installRunning = true;
        const COLORREF progress = form->Label14.colour();
        // A WM_TIMER that arrives after the timers are stopped must not start the glow: the name
        // stays white, Progress keeps its colour, and the level stays at 50.
        tick(form->Timer1);   // a tick already on its way
        EXPECT_FALSE(form->Timer1.enabled());
        EXPECT_EQ(form->Label4.colour(), RGB(255, 255, 255));
        EXPECT_EQ(form->Label14.colour(), progress);
        EXPECT_EQ(form->glowLevel(), 50);
        form->state().installRunning = false;
    }
}

TEST_F(Look, AnimationsTurnedOffWhileTheWindowIsOpenStopTheSlideAndTheGlow) {
    writePackageFile();
    auto form = makeForm();
    form->show();
    tick(form->Timer2);
    tick(form->Timer1);
    // One tick after show moves the banner from its start at -53 to -51, proof that the slide was
    // running before animations are turned off.
    EXPECT_EQ(form->Image1.top(), -51);
    kit::forceAnimations(false);
    tick(form->Timer2);
    tick(form->Timer1);
    EXPECT_EQ(form->Image1.top(), 1);
    EXPECT_EQ(form->Label4.top(), 6);
    EXPECT_FALSE(form->Timer2.enabled());
    EXPECT_FALSE(form->Timer1.enabled());
    EXPECT_EQ(form->Label4.colour(), RGB(255, 255, 255));
}

} // namespace
} // namespace vantrim::ui::testing
