// The layer's progress bar, and system controls under the layer's subclass.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "ui/kit/application.h"
#include "ui/kit/edit.h"
#include "ui/kit/form.h"
#include "ui/kit/progress_bar.h"

namespace vantrim::kit {
namespace {

// A snapshot of a progress bar's range and position, compared as a whole so that one expectation
// covers all three values.
struct Bar {
    int min, max, position;
    bool operator==(const Bar&) const = default;
};

// Lets gtest print a Bar in a failure message, for example "0..10 at 4".
std::ostream& operator<<(std::ostream& out, const Bar& bar) {
    return out << bar.min << ".." << bar.max << " at " << bar.position;
}

// Reads the three values through the object's accessors. The second test reads the same values
// through window messages instead.
Bar barOf(const ProgressBar& bar) { return {bar.min(), bar.max(), bar.position()}; }

// Members are built in declaration order, so the Application exists before the Form. Every control
// in these tests is a child of the form's body.
class Controls : public ::testing::Test {
protected:
    Application application;
    Form form{{.clientWidth = 300, .clientHeight = 100}};
};

// The steps run in order on one bar, so each expected state follows from the one before. After -3
// clamps the position to 0, setRange(5, 20) raises it to 5. After setPosition(20), setRange(5, 8)
// lowers it to 8. The last range does not move the position, because 8 is already inside
// 0..0x7FFFFFFF.
TEST_F(Controls, TheProgressBarKeepsItsPositionWithinItsRange) {
    ProgressBar bar(form.body(), {.place = {.bounds = {10, 10, 200, 17}}, .min = 0, .max = 10, .position = 4});
    struct Step {
        const char* what;
        std::function<void()> act;
        Bar expected;
    };
    const Step steps[] = {
        {"as made", [] {}, {0, 10, 4}},
        {"a position within the range", [&] { bar.setPosition(7); }, {0, 10, 7}},
        {"a position past the end", [&] { bar.setPosition(12); }, {0, 10, 10}},
        {"a position before the start", [&] { bar.setPosition(-3); }, {0, 10, 0}},
        {"a range that starts after the position", [&] { bar.setRange(5, 20); }, {5, 20, 5}},
        {"the position at the end", [&] { bar.setPosition(20); }, {5, 20, 20}},
        {"a range that ends before the position", [&] { bar.setRange(5, 8); }, {5, 8, 8}},
        {"a range past two gigabytes' worth of steps", [&] { bar.setRange(0, 0x7FFFFFFF); }, {0, 0x7FFFFFFF, 8}},
    };
    // Each step acts first and is then checked. Its text names the step that failed.
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(barOf(bar), step.expected) << step.what;
    }
    ProgressBar madeOutside(form.body(), {.place = {.bounds = {10, 40, 200, 17}}, .min = 2, .max = 6, .position = 9});
    // The constructor clamps the same way: a position of 9 in the range 2..6 is read back as 6.
    EXPECT_EQ(barOf(madeOutside), (Bar{2, 6, 6})) << "made with a position past its range";
}

// Messages sent straight to the window must agree with the object in both directions: reads see
// the values the object was made with, and writes through messages show up in its accessors.
TEST_F(Controls, TheProgressBarsWindowAnswersAsTheSystemsProgressBar) {
    ProgressBar bar(form.body(), {.place = {.bounds = {10, 10, 200, 17}}, .min = 1, .max = 9, .position = 3});
    const HWND window = bar.handle();
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    EXPECT_STREQ(className, "msctls_progress32");

    EXPECT_EQ(SendMessageA(window, PBM_GETPOS, 0, 0), 3);
    // With an lParam of zero, PBM_GETRANGE returns the low end when wParam is TRUE and the high
    // end when it is FALSE. With a PBRANGE pointer it also fills in both ends.
    EXPECT_EQ(SendMessageA(window, PBM_GETRANGE, TRUE, 0), 1);
    EXPECT_EQ(SendMessageA(window, PBM_GETRANGE, FALSE, 0), 9);
    PBRANGE range{};
    SendMessageA(window, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 1);
    EXPECT_EQ(range.iHigh, 9);

    EXPECT_EQ(SendMessageA(window, PBM_SETPOS, 5, 0), 3) << "the position before";
    EXPECT_EQ(bar.position(), 5);
    // PBM_SETRANGE32 returns the old range packed as MAKELRESULT(1, 9). The position 5 lies past
    // the new maximum 4, so both the object and the window report 4.
    EXPECT_EQ(SendMessageA(window, PBM_SETRANGE32, 0, 4), MAKELRESULT(1, 9)) << "the range before";
    EXPECT_EQ(barOf(bar), (Bar{0, 4, 4}));
    EXPECT_EQ(SendMessageA(window, PBM_GETPOS, 0, 0), 4);
}

// A window procedure put over the layer's subclass by someone else: it counts what passes.
struct OuterSubclass {
    // The procedure that was installed before this one; every message is passed on to it. It is
    // static so that the plain callback can reach it.
    static inline WNDPROC below = nullptr;
    // These counters are static and start at zero. Only the one test below installs this
    // procedure.
    static inline int texts = 0, destroyed = 0;
    // Counts WM_SETTEXT and WM_NCDESTROY, then forwards every message unchanged. The layer's
    // subclass and the class below it therefore still see all traffic.
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_SETTEXT) ++texts;
        if (message == WM_NCDESTROY) ++destroyed;
        return CallWindowProcA(below, hwnd, message, wParam, lParam);
    }
};

TEST_F(Controls, ASystemControlKeepsItsClassBehaviourUnderTheLayerAndUnderAnotherSubclassOnTop) {
    auto edit = std::make_unique<Edit>(form.body(), Edit::Args{.text = "abc", .place = {.bounds = {10, 10, 200, 21}}});
    int changes = 0;
    edit->onChange = [&] { ++changes; };
    const HWND window = edit->handle();
    // The text is set through the raw handle, not through the object. This shows that the class
    // stores the text and that its change notification still reaches onChange.
    SetWindowTextA(window, "first");
    EXPECT_EQ(edit->text(), "first") << "the class keeps the text";
    EXPECT_EQ(changes, 1) << "the class's notification reaches the layer's control";

    // SetWindowLongPtrA returns the procedure it replaces, which is the layer's subclass. That
    // procedure becomes the one OuterSubclass forwards to.
    OuterSubclass::below = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OuterSubclass::procedure)));
    SetWindowTextA(window, "second");
    EXPECT_EQ(OuterSubclass::texts, 1);
    EXPECT_EQ(edit->text(), "second");
    EXPECT_EQ(changes, 2);

    // The layer cannot take its procedure out from under the other one: the window's
    // messages go on to the class until the window is gone.
    edit.reset();
    // Destroying the object destroys the window. WM_NCDESTROY passes the outer procedure exactly
    // once, the handle no longer maps to any object, and destruction fires no change.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(OuterSubclass::destroyed, 1);
    EXPECT_EQ(Window::fromHandle(window), nullptr);
    EXPECT_EQ(changes, 2);
}

TEST_F(Controls, ASystemControlThatTheSystemDestroysIsLetGoOnTheWay) {
    auto edit = std::make_unique<Edit>(form.body(), Edit::Args{.text = "abc", .place = {.bounds = {10, 10, 200, 21}}});
    const HWND window = edit->handle();
    // ASSERT stops the test here if the handle is not mapped, since the rest of the test depends
    // on that mapping.
    ASSERT_EQ(Window::fromHandle(window), edit.get());
    // As when its parent goes first: the layer forgets the window on its last message, and the
    // object then goes without touching it.
    DestroyWindow(window);
    // The layer clears the mapping and the object's handle during destruction. The reset below
    // then runs the destructor with a null handle.
    EXPECT_EQ(Window::fromHandle(window), nullptr);
    EXPECT_EQ(edit->handle(), nullptr);
    edit.reset();
}

} // namespace
} // namespace vantrim::kit
