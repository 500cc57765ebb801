/*
 * Builds and runs the overwrite prompt. The constructor places every control at fixed 96-dpi
 * positions that assume a one-line path, and ties each button to a modal result. setFile fills in
 * the path and both dates, then layOut shifts everything below the path down by the height of its
 * extra lines and grows the client area to match. askUserOverwrite creates the form, formats both
 * stamps, fills the form, shows it modally and returns the chosen button with the backup box's
 * state.
 */
#include "ui/ask_user_form.h"

#include "formats/file_stamp.h"
#include "formats/stamp.h"

namespace vantrim::ui {
namespace {

constexpr const char* kCaption = "Please select action ..";
constexpr const char* kFoundText = "The installer have found the following file already present on your system :";
constexpr const char* kCarriesText = "This installer carries a copy of the file with the following filedate :";
constexpr const char* kOverwriteText = "Do you wish to overwrite?";
constexpr const char* kBackupText = "Create backup of your original file(s)";
// Both placeholders stay on screen only until setFile replaces them.
constexpr const char* kFileNamePlaceholder = "[FileName]";
constexpr const char* kFileDatePlaceholder = "[FileDate]";
constexpr const char* kYesText = "Yes";
constexpr const char* kNoText = "No";
constexpr const char* kYesToAllText = "Yes to all";
constexpr const char* kNoToAllText = "No to all";

// The layout, in pixels at 96 dpi, for a path on one line.
constexpr int kClientWidth = 645, kClientHeight = 191;
constexpr int kLeft = 16;
// Each top assumes a one-line path, and layOut adds the extra height to all of them; with a line
// height of 17 and three lines it adds 34, so the question moves from 136 to 170, the buttons from
// 160 to 194, and the client height from 191 to 225.
constexpr int kFoundTop = 16, kPathTop = 37, kExistingDateTop = 56, kCarriesTop = 88, kPackageDateTop = 104;
constexpr int kQuestionTop = 136, kCheckBoxTop = 168, kButtonTop = 160;
constexpr int kButtonWidth = 75, kButtonHeight = 25;
constexpr int kCheckBoxWidth = 201, kCheckBoxHeight = 17;

const kit::Font kDialogFont{"Tahoma", 11};
const kit::Font kValueFont{"Verdana", 13};
constexpr COLORREF kValueColour = RGB(0, 0, 255);

// Labels span the dialog instead of being sized to their text: the system may draw a text a
// few pixels wider than it measures it, and a label sized to the measure would cut off its end.
constexpr int kLabelWidth = kClientWidth - 2 * kLeft;
constexpr int kDialogLineHeight = 14, kValueLineHeight = 17;

kit::Label::Args dialogLabel(const std::string& text, int top) {
    return {.text = text, .place = {.bounds = {kLeft, top, kLabelWidth, kDialogLineHeight}}, .autoSize = false};
}

kit::Label::Args valueLabel(const std::string& text, int top) {
    return {.text = text,
            .place = {.bounds = {kLeft, top, kLabelWidth, kValueLineHeight}},
            .font = kValueFont,
            .colour = kValueColour,
            .autoSize = false};
}

kit::Button::Args button(const char* text, int left) {
    return {.text = text, .place = {.bounds = {left, kButtonTop, kButtonWidth, kButtonHeight}, .tabStop = true}};
}

} // namespace

// The button lefts run 281, 362, 481 and 562, with a wider gap before No; at a width of 75, Yes
// ends at 637, which leaves 8 pixels inside the client width of 645.
AskUserForm::AskUserForm()
    : Form({.className = "TAskUserForm",
            .caption = kCaption,
            .clientWidth = kClientWidth,
            .clientHeight = kClientHeight,
            .font = kDialogFont,
            .systemMenu = false,
            .position = kit::Position::OwnerCentre,
            .dialog = true}),
      cxLabel1(body(), dialogLabel(kFoundText, kFoundTop)),
      cxLabel2(body(), {.text = kFileNamePlaceholder,
                        .place = {.bounds = {kLeft, kPathTop, kLabelWidth, 0}},
                        .font = kValueFont,
                        .colour = kValueColour,
                        .slack = kLeft}),
      cxLabel4(body(), valueLabel(kFileDatePlaceholder, kExistingDateTop)),
      cxLabel3(body(), dialogLabel(kCarriesText, kCarriesTop)),
      cxLabel5(body(), valueLabel(kFileDatePlaceholder, kPackageDateTop)),
      cxLabel6(body(), valueLabel(kOverwriteText, kQuestionTop)),
      cxCheckBox1(body(), {.text = kBackupText,
                           .place = {.bounds = {kLeft, kCheckBoxTop, kCheckBoxWidth, kCheckBoxHeight}, .tabStop = true},
                           .checked = true}),
      cxButton4(body(), button(kNoToAllText, 281)),
      cxButton3(body(), button(kYesToAllText, 362)),
      cxButton2(body(), button(kNoText, 481)),
      cxButton1(body(), button(kYesText, 562)) {
    // showModal returns whichever of these results was set, and askUserOverwrite passes it on as
    // the answer.
    cxButton1.onClick = [this] { setModalResult(kResultYes); };
    cxButton2.onClick = [this] { setModalResult(kResultNo); };
    cxButton3.onClick = [this] { setModalResult(kResultYesToAll); };
    cxButton4.onClick = [this] { setModalResult(kResultNoToAll); };
    // No default and no cancel button: Enter and Space press the focused button, Escape
    // does nothing.
    setTabOrder({&cxButton1, &cxButton2, &cxButton3, &cxButton4, &cxCheckBox1});
    // Yes starts with the focus, as the first entry in the tab order.
    setActiveControl(cxButton1);
    // Lays out the form for the placeholder path, so it is consistent even before setFile is
    // called.
    layOut();
}

void AskUserForm::setFile(const std::string& path, const std::string& existingDate, const std::string& packageDate) {
    cxLabel2.setText(path);
    cxLabel4.setText(existingDate);
    cxLabel5.setText(packageDate);
    layOut();
}

void AskUserForm::layOut() {
    // A one-line path gives 0, which leaves every control at its constant top.
    const int below = cxLabel2.lineHeight() * (static_cast<int>(cxLabel2.lines().size()) - 1);
    const struct {
        kit::Control& control;
        int top;
    } moved[] = {{cxLabel4, kExistingDateTop}, {cxLabel3, kCarriesTop},  {cxLabel5, kPackageDateTop},
                 {cxLabel6, kQuestionTop},     {cxCheckBox1, kCheckBoxTop}, {cxButton4, kButtonTop},
                 {cxButton3, kButtonTop},      {cxButton2, kButtonTop},     {cxButton1, kButtonTop}};
    // Moves only what lies below the path; the first label and the path label keep their places.
    for (const auto& m : moved) m.control.setTop(m.top + below);
    // Skips resizing when the height already matches, as happens when layOut runs again with the
    // same number of lines.
    if (clientHeight() != kClientHeight + below) setClientSize(kClientWidth, kClientHeight + below);
}

OverwriteAnswer askUserOverwrite(const std::string& targetPath, std::uint32_t packageStamp) {
    kit::FormPtr<AskUserForm> form = kit::create<AskUserForm>();
    // The form already exists at this point, but a stamp that is no valid date throws here, before
    // showModal.
    const std::string existingDate = stampToText(getFileStamp(targetPath));
    const std::string packageDate = stampToText(packageStamp);
    form->setFile(targetPath, existingDate, packageDate);
    const int result = form->showModal();
    // The box is read after showModal returns, while the form is still held.
    return {result, form->backupTicked()};
}

} // namespace vantrim::ui
