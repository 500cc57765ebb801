// Start-up as a whole: the order of its steps, the start-up error notice, the resources and
// the manifest, and COM, the shell link and the common dialogs after the DLL restriction.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <commctrl.h>

#include "app/startup.h"
#include "base/unique_resource.h"
#include "formats/error.h"
#include "ui/kit/application.h"
#include "ui/kit/common_controls.h"
#include "ui/kit/save_dialog.h"
#include "ui/kit/skin_registry.h"
#include "ui/kit/tests/window_driver.h"

namespace vantrim::app {
namespace {

using namespace kit::testing;

// StepsForm records each step of start-up that it sees into a vector owned by the caller, so a
// test can check their order. It closes itself once shown, and closing the main form ends the
// event loop that runProgram runs.
class StepsForm : public kit::Form {
public:
    StepsForm(std::vector<std::string>& steps, std::function<void()> whenShown)
        : Form({.className = "TStepsForm", .caption = "Installer | Vantrim | test", .closeBox = true}) {
        // At creation the application title and the current skin name are read back, which proves
        // that runProgram set both before it called the factory.
        onCreate = [&steps] {
            kit::Application* app = kit::Application::current();
            steps.push_back("create " + app->title() + " " + kit::currentSkinName());
        };
        // whenShown runs inside the event loop with the form on screen, so a test can use COM and
        // dialogs there. WM_CLOSE is posted, not sent, so the form closes only after whenShown has
        // returned.
        onShow = [this, &steps, whenShown] {
            // WS_EX_APPWINDOW set means the form got its taskbar button, and the step reads "show
            // taskbar". Without it the step is just "show".
            const bool taskbar = GetWindowLongPtrA(handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW;
            steps.push_back(std::string("show") + (taskbar ? " taskbar" : ""));
            if (whenShown) whenShown();
            PostMessageA(handle(), WM_CLOSE, 0, 0);
        };
        onDestroy = [&steps] { steps.push_back("destroy"); };
    }
};

// runProgram calls the factory before it returns, so the captured references to steps and
// whenShown are still alive when the form is made.
int runWithStepsForm(std::vector<std::string>& steps, std::function<void()> whenShown = {}) {
    return runProgram([&]() -> kit::FormPtr<kit::Form> { return kit::create<StepsForm>(steps, whenShown); });
}

TEST(Startup, RunsItsStepsInOrderAndEndsWhenTheMainFormCloses) {
    std::vector<std::string> steps;
    EXPECT_EQ(runWithStepsForm(steps), 0);
    // Exactly three steps are expected. The first joins the title and the skin name that
    // runProgram sets, and "destroy" shows that the form was freed before runProgram returned.
    EXPECT_EQ(steps, (std::vector<std::string>{"create Vantrim Installer OrvikSkin", "show taskbar", "destroy"}));
}

TEST(Startup, AnErrorEndsStartUpWithTheStartUpErrorNotice) {
    std::string caption, text;
    // The notice is modal. Without a watcher that presses Enter, runProgram would never return.
    // The watcher reads the caption and the first label's text before it closes the box.
    whenWindowAppears("TMessageForm", [&](HWND box) {
        caption = windowText(box);
        text = windowText(childrenOfClass(box, "VantrimLabel").at(0));
        pressKey(box, VK_RETURN);
    });
    // The factory throws, so no form exists and runProgram takes its catch branch. stopWaiting
    // then ends the watch set above.
    const int exitCode = runProgram([]() -> kit::FormPtr<kit::Form> { throw Error("X"); });
    stopWaiting();
    EXPECT_NE(exitCode, 0);
    EXPECT_EQ(caption, "Vantrim Installer");
    // The separators are the ones startupErrorText puts in: "\n\n\r" after the head, "\n\r" after
    // the lead, then the message "X".
    EXPECT_EQ(text,
              "The installer has encountered a critical error and cannot continue.\n\n\r"
              "The error text from system reads:\n\rX");
}

// This is the Close function for UniqueResource over COM interface pointers. UniqueResource only
// calls it for a value that is not null.
template <typename I>
void release(I* p) noexcept {
    p->Release();
}

// The link goes into a fixed subfolder of the temporary folder. The result of CreateDirectoryA is
// ignored, so a folder left by an earlier run is reused.
std::string temporaryFolder() {
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    const std::string folder = std::string(path) + "vantrim_app_test";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// The body runs in whenShown, after runProgram has called restrictDllSearch and set up the
// application. So COM, the shell link and the common dialog all load while DLLs come only from the
// system folder.
TEST(Startup, ComTheShellLinkAndTheCommonDialogsWorkAfterTheDllRestriction) {
    const std::string link = temporaryFolder() + "\\Vantrim.lnk";
    // Deleting the link first means the later attribute check can pass only if Save wrote the file
    // in this run.
    DeleteFileA(link.c_str());
    // Each starting value differs from the expected one, so an expectation fails if the callback
    // never ran.
    HRESULT created = E_FAIL, saved = E_FAIL;
    std::optional<std::string> chosen = "(not run)";
    DWORD dialogError = 1;
    bool dialogSeen = false;
    std::vector<std::string> steps;
    runWithStepsForm(steps, [&] {
        IShellLinkA* rawLink = nullptr;
        created = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&rawLink));
        if (SUCCEEDED(created)) {
            UniqueResource<IShellLinkA*, release<IShellLinkA>> shellLink(rawLink);
            shellLink.get()->SetPath("C:\\windows\\notepad.exe");
            IPersistFile* rawFile = nullptr;
            if (SUCCEEDED(shellLink.get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawFile)))) {
                UniqueResource<IPersistFile*, release<IPersistFile>> file(rawFile);
                wchar_t wide[MAX_PATH];
                MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
                saved = file.get()->Save(wide, TRUE);
            }
        }
        // "#32770" is the system's dialog window class. The watcher cancels the save dialog as
        // soon as it appears, so execute returns without user input.
        whenWindowAppears("#32770", [&](HWND dialog) {
            dialogSeen = true;
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        chosen = kit::SaveDialog({.filter = "Log Files (*.log)|*.log", .defaultExtension = "log"}).execute();
        // After a cancel, execute returns no value and CommDlgExtendedError reads 0. That tells a
        // cancelled dialog apart from one that could not open.
        dialogError = CommDlgExtendedError();
        stopWaiting();
    });
    EXPECT_EQ(created, S_OK);
    EXPECT_EQ(saved, S_OK);
    EXPECT_NE(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(dialogSeen);
    EXPECT_FALSE(chosen.has_value());
    EXPECT_EQ(dialogError, 0u) << "cancelled, not failed";
    DeleteFileA(link.c_str());
}

TEST(Resources, TheIconTheSkinAndBothManifestsAreCarried) {
    const HMODULE self = GetModuleHandleA(nullptr);
    const HRSRC group = FindResourceA(self, "MAINICON", MAKEINTRESOURCEA(14));   // RT_GROUP_ICON
    ASSERT_TRUE(group);
    const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(self, group)));
    struct Image {
        int width, height, bits;
        bool operator==(const Image&) const = default;
    };
    std::vector<Image> images;
    // A group icon resource has a 6-byte header with the image count in bytes 4 and 5,
    // little-endian, followed by 14-byte entries. In each entry, byte 0 is the width, byte 1 the
    // height and bytes 6 and 7 the bit count. For example, count bytes 02 00 give two entries, at
    // offsets 6 and 20.
    const int count = directory[4] | directory[5] << 8;
    for (int i = 0; i < count; ++i) {
        const BYTE* entry = directory + 6 + 14 * i;
        images.push_back({entry[0], entry[1], entry[6] | entry[7] << 8});
    }
    EXPECT_EQ(images, (std::vector<Image>{{32, 32, 32}, {64, 64, 32}}));

    // The skin and the manifest are checked by searching the raw resource text, not by parsing it.
    EXPECT_NE(kit::dataResource("ORVIKSKIN").find("display-name = Orvik Skin"), std::string::npos);
    const std::string vista = kit::dataResource("VISTA_MANIFEST");
    EXPECT_NE(vista.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(vista.find("{e2011457-1546-43c5-a5fe-008deee3d3f0}"), std::string::npos);   // Vista
    EXPECT_NE(vista.find("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"), std::string::npos);   // Windows 7

    // The manifest the system reads brings no common controls: the program's own buttons are
    // the plain ones, which do not know their ideal size. Within the layer's scope for the
    // system's dialogs, the program's other manifest brings common controls 6, whose
    // buttons do.
    kit::Application application;
    // The probe button is a hidden popup with no parent and is destroyed at once. A nonzero reply
    // to BCM_GETIDEALSIZE is the sign that is tested.
    const auto knowsIdealSize = [self] {
        const HWND button =
            CreateWindowExA(0, "BUTTON", "OK", WS_POPUP, 0, 0, 80, 25, nullptr, nullptr, self, nullptr);
        EXPECT_TRUE(button);
        SIZE ideal{};
        const bool knows = SendMessageA(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) != 0;
        DestroyWindow(button);
        return knows;
    };
    EXPECT_FALSE(knowsIdealSize());
    {
        const kit::CommonControlsScope commonControls;
        EXPECT_TRUE(knowsIdealSize());
    }
    // This check after the scope proves that leaving CommonControlsScope takes common controls 6
    // away again.
    EXPECT_FALSE(knowsIdealSize());
}

} // namespace
} // namespace vantrim::app
