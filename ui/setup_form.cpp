#include "ui/setup_form.h"

#include "base/unique_resource.h"
#include "engine/backup/restore.h"
#include "engine/install/install_command.h"
#include "engine/shell/file_system.h"
#include "engine/shell/folder_macros.h"
#include "engine/shell/protected_folders.h"
#include "formats/fields.h"
#include "formats/file_stream.h"
#include "formats/package.h"
#include "ui/glow.h"
#include "ui/kit/folder_chooser.h"
#include "ui/kit/system_look.h"
#include "ui/vendor.h"

namespace vantrim::ui {
namespace {

constexpr const char* kCaptionStart = "Installer | Vantrim | ";
constexpr const char* kShipNameDesign = "ShipName";
constexpr const char* kStatusDesign = "    ";
// What a screen reader calls the folder box (the label above it ends in " :").
constexpr const char* kFolderBoxName = "Current installation path";
// What the header banner's logo says.
constexpr const char* kBannerName = "Vantrim Ship Planning";

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// The folder box's colour while neither the mouse nor the focus is on it: the second colour
// of the active title bar's gradient.
constexpr int kFolderBoxIdleColour = COLOR_GRADIENTACTIVECAPTION;

const kit::Font kBodyFont{"Verdana", 16};
const kit::Font kButtonFont{"Verdana", 15};

constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 30;        // between the buttons' bottom and the window's outer height
constexpr int kButtonDesignTop = 360;
constexpr int kSlideStep = 2;         // pixels per slide-in tick
// The ship name stays left of the banner's white sweep and the logo (in the label, at 96 dpi).
constexpr int kShipNameLeft = 5, kShipNameWidth = 643;
constexpr int kShipNameClearRight = kShipNameLeft + kShipNameWidth - kBannerBlueRight;

// Windows' settings ask for a window that moves nothing: no slide-in and no glow.
bool calm() { return !kit::animationsOn() || kit::highContrast(); }

kit::Label::Args text16(const char* text, int left, int top, std::optional<COLORREF> colour = {}) {
    return {.text = text, .place = {.bounds = {left, top}}, .font = kBodyFont, .colour = colour};
}

// Every button is a tab stop: a person at the keyboard who tabs into the folder box must reach
// Install and Close again.
kit::Button::Args commandButton(const char* text, int left, bool visible = true) {
    return {.text = text,
            .place = {.bounds = {left, kButtonDesignTop, 200, kButtonHeight}, .visible = visible, .tabStop = true},
            .font = kButtonFont, .colour = kBlack};
}

std::string programFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.rfind('\\') + 1);
}

} // namespace

SetupForm::SetupForm() : SetupForm(Settings{}) {}

SetupForm::SetupForm(Settings settings)
    : Form({.className = "TSetupForm", .caption = std::string(kCaptionStart) + kOwnerNotice, .clientWidth = 803,
            .clientHeight = 445, .colour = kWhite, .font = {"Verdana", 11}, .minimiseBox = true, .closeBox = true,
            .icon = true, .position = kit::Position::ScreenCentre}),
      settings_(std::move(settings)),
      packageFolder_(settings_.packageFolder.empty() ? programFolder() : settings_.packageFolder),
      taskbar_(settings_.taskbarList),
      Image1(body(), {.bounds = {0, 0, 803, 53}}),
      cxGroupBox1(body(), {.place = {.bounds = {0, 0, 803, 398}, .align = kit::Align::Bottom}}),
      Label4(body(), {.text = kShipNameDesign, .place = {.bounds = {kShipNameLeft, 5, kShipNameWidth, 34}},
                      .font = kit::Font{"Verdana", 21}, .colour = kWhite, .autoSize = false,
                      .alignment = kit::Label::Alignment::Centre, .keepClearRight = kShipNameClearRight,
                      .onPicture = true}),
      Label3(cxGroupBox1, text16("Thank you for installing Vantrim. We are confident that you will experience "
                                 "Vantrim as a", 8, 19)),
      Label5(cxGroupBox1, text16("professional and valuable program to ease the planning of your ship. Please "
                                 "don't hesitate", 8, 39)),
      Label6(cxGroupBox1, text16("to contact us if you experience any problems and/or if you have suggestions "
                                 "that may improve", 8, 59)),
      Label7(cxGroupBox1, text16("your experience with Vantrim.", 8, 80)),
      Label8(cxGroupBox1, text16("If you need help installing Vantrim, please contact", 86, 125)),
      Label10(cxGroupBox1, text16(kSupportAddress, 526, 125, kBlue)),
      Label9(cxGroupBox1, text16("If you have suggestions, please contact", 86, 146)),
      Label11(cxGroupBox1, text16(kDevelopmentAddress, 420, 146, kBlue)),
      Label2(cxGroupBox1, text16("Current installation path :", 86, 189)),
      Edit1(cxGroupBox1, {.place = {.bounds = {86, 211, 530, 21}, .tabStop = true},
                          .colour = GetSysColor(kFolderBoxIdleColour)}),
      Button5(cxGroupBox1, {.text = "Change", .place = {.bounds = {622, 208, 76, 25}, .tabStop = true},
                            .font = kButtonFont, .colour = kBlack}),
      CheckBox1(cxGroupBox1, {.place = {.bounds = {86, 238, 17, 17}, .tabStop = true}, .checked = true}),
      cxLabel1(cxGroupBox1, {.text = "Create backup of any prior installation (Recommended)",
                             .place = {.bounds = {104, 238}}, .font = kit::Font{"Verdana", 13}}),
      Label14(cxGroupBox1, text16("Progress ...", 86, 284)),
      ProgressBar1(cxGroupBox1, {.place = {.bounds = {86, 310, 612, 17}}}),
      Label1(cxGroupBox1, {.text = kStatusDesign, .place = {.bounds = {86, 337}}, .font = kit::Font{"Verdana", 11}}),
      Button4(cxGroupBox1, commandButton("Install", 86)),
      Button6(cxGroupBox1, commandButton("Restore backup", 292, false)),
      Button3(cxGroupBox1, commandButton("Close", 498)),
      Timer1({.interval = 50, .enabled = false}),
      Timer2({.interval = 20, .enabled = false}) {
    setCancelButton(&Button3);
    Edit1.setAccessibleName(kFolderBoxName);
    Image1.setAccessibleName(kBannerName);
    CheckBox1.setNamedBy(cxLabel1);
    // Down the window, then along the command buttons; Restore backup only while it shows.
    setTabOrder({&Edit1, &Button5, &CheckBox1, &Button4, &Button6, &Button3});
    // The window opens with the focus on Install, as an installer's does, rather than on the
    // first tab stop (the folder box): Enter installs, and the folder box shows its resting colour.
    setActiveControl(Button4);
    bindEvents();
}

void SetupForm::bindEvents() {
    onCreate = [this] { FormCreate(); };
    onShow = [this] { FormShow(); };
    onDestroy = [this] { FormDestroy(); };
    const auto drag = [this](kit::MouseButton button, int x, int y) { FormMouseDown(button, x, y); };
    for (kit::Control* bound : std::initializer_list<kit::Control*>{
             &body(), &Image1, &Label4, &Label2, &Label3, &Label5, &Label6, &Label7, &Label8, &Label9, &Label14,
             &ProgressBar1, &Edit1})
        bound->onMouseDown = drag;
    cxGroupBox1.onMouseDown = [this](kit::MouseButton button, int x, int y) { cxGroupBox1MouseDown(button, x, y); };
    Edit1.onChange = [this] { Edit1Change(); };
    Edit1.onMouseEnter = Edit1.onEnter = [this] { Edit1MouseEnter(); };
    Edit1.onMouseLeave = Edit1.onExit = [this] { Edit1MouseLeave(); };
    Button3.onClick = [this] { Button3Click(); };
    Button4.onClick = [this] { Button4Click(); };
    Button5.onClick = [this] { Button5Click(); };
    Button6.onClick = [this] { Button6Click(); };
    Timer1.onTimer = [this] { Timer1Timer(); };
    Timer2.onTimer = [this] { Timer2Timer(); };
}

void SetupForm::FormCreate() {
    // Painting is double-buffered throughout: every control of the windowing layer draws into
    // an off-screen bitmap and copies it to the screen in one piece.
    Image1.setTop(-Image1.height());
    Label4.setTop(Image1.top() + 5);
    // In the panel's coordinates, so the buttons start below its visible area.
    for (kit::Button* button : {&Button3, &Button4, &Button6})
        button->setTop(outerHeight() - button->height() - kButtonGap);
    // Without animations the window opens with everything in its final place.
    if (calm()) slideIn();
    state_.log.clear();
    state_.packageFolder = packageFolder_;
}

void SetupForm::FormShow() {
    if (!calm()) {
        Timer1.setEnabled(true);
        Timer2.setEnabled(true);
    }
    const std::string packagePath = packageFolder_ + kPackageFileName;
    if (fileExists(packagePath)) {
        // Field by field: an error on the way leaves what was shown before it.
        std::string folder;
        {
            FileStream package(packagePath, OpenMode::Read);
            Label4.setText(readString(package));
            folder = readString(package);
        }
        state_.installFolder = expandFolderMacros(folder);
        state_.defaultFolder = state_.installFolder;
        Edit1.setText(state_.installFolder);
    }
    Edit1Change();
}

void SetupForm::FormDestroy() {
    state_.log.clear();
    state_.log.shrink_to_fit();
}

void SetupForm::FormMouseDown(kit::MouseButton button, int, int) {
    if (button != kit::MouseButton::Left) return;
    // The system's move loop then moves the window until the button is released.
    ReleaseCapture();
    SendMessageA(handle(), WM_NCLBUTTONDOWN, HTCAPTION, static_cast<LPARAM>(GetMessagePos()));
}

void SetupForm::cxGroupBox1MouseDown(kit::MouseButton button, int x, int y) { FormMouseDown(button, x, y); }

void SetupForm::Edit1Change() { refreshArchivePath(*this); }

void SetupForm::Edit1MouseEnter() { Edit1.setColour(kWhite); }

void SetupForm::Edit1MouseLeave() {
    // Losing the focus, the field is no longer the focused control by now.
    if (!Edit1.focused()) Edit1.setColour(GetSysColor(kFolderBoxIdleColour));
}

void SetupForm::Button3Click() { close(); }

void SetupForm::Button4Click() {
    const ScopeExit clearTaskbar(clearTaskbarAfterOwnRun());
    installCommand(state_, *this, packageFolder_, settings_.install);
}

void SetupForm::Button5Click() {
    const auto folder = kit::FolderChooser().choose(Edit1.text());
    if (!folder) return;
    // The chooser opens on the nearest folder that exists, which on a first install is the
    // folder that the default one goes into (Program Files): OK there must not make it the
    // install folder.
    const bool ownFolder = checkFolder(*folder).protection == FolderProtection::None;
    Edit1.setText(ownFolder ? *folder : ownFolderBelow(*folder, state_.defaultFolder));
}

void SetupForm::Button6Click() {
    const ScopeExit clearTaskbar(clearTaskbarAfterOwnRun());
    restoreCommand(state_, *this);
}

std::function<void()> SetupForm::clearTaskbarAfterOwnRun() {
    // A press while an operation runs starts nothing; the running one's progress stays on
    // the taskbar button until that operation ends.
    if (state_.operationRunning) return [] {};
    return [this] {
        // The run has ended: its last step shows, and its progress goes off the button.
        showPendingProgress();
        taskbar_.clear(handle());
    };
}

void SetupForm::Timer1Timer() {
    Timer1.setEnabled(false);
    if (calm()) {
        // Turned off while the window is open: the texts stay in their steady colours.
        Label4.setColour(kWhite);
        if (state_.installRunning) Label14.setColour(GetSysColor(COLOR_WINDOWTEXT));
        return;
    }
    glowLevel_ = static_cast<std::uint8_t>(glowFalling_ ? glowLevel_ - kGlowStep : glowLevel_ + kGlowStep);
    if (glowLevel_ == kGlowDarkest || glowLevel_ == kGlowBrightest) glowFalling_ = !glowFalling_;
    Label4.setColour(glowColour(glowLevel_, kShipNameGlow));
    if (state_.installRunning) Label14.setColour(glowColour(glowLevel_, kProgressGlow));
    // The next tick comes a whole interval after this one has finished.
    Timer1.setEnabled(true);
}

void SetupForm::Timer2Timer() {
    if (calm()) {
        slideIn();
        Timer2.setEnabled(false);
        return;
    }
    if (Image1.top() >= 0) {
        Timer2.setEnabled(false);
        return;
    }
    slideStep();
}

void SetupForm::slideStep() {
    Image1.setTop(Image1.top() + kSlideStep);
    Label4.setTop(Label4.top() + kSlideStep);
    for (kit::Button* button : {&Button3, &Button4, &Button6}) button->setTop(button->top() - kSlideStep);
}

void SetupForm::slideIn() {
    while (Image1.top() < 0) slideStep();
}

} // namespace vantrim::ui
