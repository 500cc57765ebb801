/*
 * Builds and runs the program's message boxes: a notice with one button, and a question with Yes
 * and No. showBox declines once the program is ending; otherwise it makes a MessageForm, marks it
 * as an alert if asked, and runs it modal. MessageForm places a wrapped label, beside a question
 * icon when asked, above a footer panel of buttons, and lays them out again whenever the dpi
 * changes. Each button's click stores its Choice's result as the modal result, and that ends the
 * modal loop.
 */
#include "ui/kit/message_box.h"

#include <list>
#include <optional>
#include <vector>

#include "ui/kit/accessible_kinds.h"
#include "ui/kit/application.h"
#include "ui/kit/button.h"
#include "ui/kit/common_texts.h"
#include "ui/kit/form.h"
#include "ui/kit/label.h"
#include "ui/kit/skin_painter.h"
#include "ui/kit/skin_registry.h"

namespace vantrim::kit {
namespace {

constexpr const char* kQuestionCaption = "Confirm";
constexpr const char* kYesText = "&Yes";
constexpr const char* kNoText = "&No";
constexpr int kOkResult = 1;

// Layout, in pixels at 96 dpi.
constexpr int kMargin = 22;
constexpr int kIconGap = 16;
constexpr int kButtonWidth = 88, kButtonHeight = 26, kButtonGap = 8;
constexpr int kFooterPadding = 12;
constexpr int kFooterHeight = kButtonHeight + 2 * kFooterPadding;
constexpr int kMinimumTextWidth = 160;

// One button of a box: its text, the modal result its click sets, and whether Enter (default) or
// Escape and Alt+F4 (cancel) press it.
struct Choice {
    const char* text;
    int result;
    bool isDefault, isCancel;
};

// A square the size of the skin's question icon, painted over its parent's backdrop; screen
// readers see it as a graphic.
class QuestionIcon : public Control {
public:
    QuestionIcon(Panel& parent, int left, int top)
        : Control(parent.form(), &parent, {.bounds = {left, top, size(), size()}}, std::nullopt) {
        createOwn("VantrimIcon", 0, WS_CHILD, parentHandle());
        attach();
    }
    static int size() { return currentSkin().questionIcon.size; }

protected:
    AccessibleObject* newAccessible() override { return newGraphicObject(*this); }
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (const auto result = paintMessage(handle(), message, wParam, [this](HDC dc) { paint(dc); }))
            return *result;
        return Control::handleMessage(message, wParam, lParam);
    }

private:
    void paint(HDC dc) {
        paintBackdrop(dc);
        paintQuestionIcon(dc, 0, 0, dpi());
    }
};

// Only a box with a single choice gets a close box; dialog makes screen readers read it as a
// dialog as it opens.
Form::Args boxArgs(const std::string& caption, bool closeBox) {
    const Skin::MessageBox& look = currentSkin().messageBox;
    return {.className = "TMessageForm",
            .caption = caption,
            .colour = look.background,
            .font = {look.font, look.fontHeight},
            .closeBox = closeBox,
            .dialog = true};
}

class MessageForm : public Form {
public:
    MessageForm(const std::string& caption, const std::string& text, bool withIcon, const std::vector<Choice>& choices)
        : Form(boxArgs(caption, choices.size() == 1)),
          footer_(body(), {.place = {.bounds = {0, 0, 0, kFooterHeight}, .align = Align::Bottom},
                           .colour = currentSkin().messageBox.footer}),
          footerLine_(footer_, {.place = {.bounds = {0, 0, 0, 1}}, .colour = currentSkin().messageBox.footerLine}),
          text_(body(), {.text = text,
                         .place = {.bounds = {kMargin, kMargin, 0, 0}},
                         .colour = currentSkin().messageBox.text,
                         .wrapWidth = wrapWidth()}) {
        if (withIcon) icon_.emplace(body(), kMargin, kMargin);
        setAccessibleDescription(text);
        for (const Choice& choice : choices) {
            Button& button = buttons_.emplace_back(footer_, Button::Args{.text = choice.text,
                                                                          .place = {.bounds = {0, 0, kButtonWidth, kButtonHeight},
                                                                                    .tabStop = true}});
            // The result is captured by value, so each button keeps its own choice's result.
            button.onClick = [this, result = choice.result] { setModalResult(result); };
            // The default button also holds the focus as the box opens.
            if (choice.isDefault) {
                setDefaultButton(&button);
                setActiveControl(button);
            }
            if (choice.isCancel) setCancelButton(&button);
        }
        layOut();
    }

protected:
    void dpiChanged() override { layOut(); }

    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The system's close command (Alt+F4) answers as Escape does.
        if (message == WM_CLOSE && cancelButton()) {
            cancelButton()->press();
            return 0;
        }
        return Form::handleMessage(message, wParam, lParam);
    }

private:
    // Half the screen's width, at 96 dpi.
    int wrapWidth() const {
        // Unscaled to 96 dpi because the label scales its wrap width itself; it is never under 160
        // pixels.
        return std::max(kMinimumTextWidth, unscale(GetSystemMetrics(SM_CXSCREEN), dpi()) / 2);
    }

    void layOut() {
        // The label already measured its text at the current dpi.
        const int iconWidth = icon_ ? QuestionIcon::size() + kIconGap : 0;
        const int textHeight = text_.height();
        const int contentHeight = std::max(textHeight, icon_ ? QuestionIcon::size() : 0);
        // Centres the text against the icon when the icon is taller; the icon stays at the top
        // margin.
        const int textTop = kMargin + (contentHeight - textHeight) / 2;
        text_.setBounds({kMargin + iconWidth, textTop, text_.width(), textHeight});
        const int count = static_cast<int>(buttons_.size());
        // For two buttons: 2 * 88 + 8 + 2 * 12 = 208.
        const int buttonsWidth = count * kButtonWidth + (count - 1) * kButtonGap + 2 * kFooterPadding;
        const int width = std::max(2 * kMargin + iconWidth + text_.width(), buttonsWidth);
        setClientSize(width, 2 * kMargin + contentHeight + kFooterHeight);
        footerLine_.setBounds({0, 0, width, 1});
        // Right-aligns the buttons with 12 pixels of padding. With width 208 and two buttons, the
        // first starts at 12 and the second at 108, ending at 196; a wider text moves both to the
        // right.
        int left = width - kFooterPadding - buttonsWidth + 2 * kFooterPadding;
        for (Button& button : buttons_) {
            button.setBounds({left, kFooterPadding, kButtonWidth, kButtonHeight});
            left += kButtonWidth + kButtonGap;
        }
    }

    Panel footer_;
    Panel footerLine_;
    Label text_;
    std::optional<QuestionIcon> icon_;
    // A list keeps every button at one address as more are added, so the stored default and cancel
    // pointers stay valid.
    std::list<Button> buttons_;
};

int showBox(const std::string& caption, const std::string& text, bool withIcon, const std::vector<Choice>& choices,
            bool alert = false) {
    // Once the program was asked to end, no box is made and the answer is the cancel result.
    if (Application* app = Application::current(); app && app->endRequested()) return kCancelResult;
    MessageForm box(caption, text, withIcon, choices);
    box.setAlert(alert);
    return box.showModal();
}

} // namespace

void notice(const std::string& text, NoticeKind kind) {
    const Application* app = Application::current();
    // The caption is the program's title, or empty when there is no application; a failure notice
    // is announced as an alert.
    showBox(app ? app->title() : std::string(), text, false, {{kOkText, kOkResult, true, true}},
            kind == NoticeKind::Failure);
}

// Yes is the default and No the cancel choice, so Enter answers Yes while Escape and Alt+F4 answer
// No.
int question(const std::string& text) {
    return showBox(kQuestionCaption, text, true,
                   {{kYesText, kYesResult, true, false}, {kNoText, kNoResult, false, true}});
}

} // namespace vantrim::kit
