// The main window running the engine's operations as a person would see them: an install from
// "Install" to the closing question, a failing install ending in the log viewer, and Close
// pressed while a paced install runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <windows.h>
#include <commctrl.h>

#include "ui/tests/setup_form_fixture.h"

namespace vantrim::ui::testing {
namespace {

// at(0) throws when the box has no label of that class, failing the test instead of reading a
// missing window.
std::string labelOf(HWND box) { return windowText(childrenOfClass(box, "VantrimLabel").at(0)); }

// What the window showed while an operation ran, sampled by a timer of its own.
struct Samples {
    // Positions and statuses are stored only when they differ from the last one stored, so each
    // vector lists the changes in order.
    std::vector<int> positions;
    std::vector<std::string> statuses;
    bool busySeen = false;
};

class Install : public SetupFormTest {
protected:
    // Pacing 1 and an existing ships.db with action 3 make the install stop for the replace prompt
    // and keep the old file as ships.db.bak.
    Install() {
        package.pacing = 1;
        package.entries = {fileEntry(0, "bin", "Vantrim.exe", "program"), fileEntry(0, "", "Readme.txt", "read me"),
                           fileEntry(3, "Data", "ships.db", "new ships"), fileEntry(0, "Docs", "Notes.txt", "notes")};
        std::filesystem::create_directories(installFolder() + "\\Data");
        TempFolder::writeFile(installFolder() + "\\Data\\ships.db", "old ships");
        writePackageFile();
        // The package file can still be rewritten after this, as the derived tests do, as long as
        // that happens before showForm.
        form = makeForm();
    }

    // The window shown, with the test's folder in the folder box and no backup.
    void showForm() {
        form->show();
        // The folder is set after show, because show fills the box from the package head.
        form->Edit1.setText(installFolder());
        form->CheckBox1.setChecked(false);
    }

    std::string installed(const std::string& relative) const { return TempFolder::read(installFolder() + "\\" + relative); }

    void sample(Samples& samples) {
        // samples is captured by reference, so the sampler must be stopped before samples goes out
        // of scope.
        sampler.onTimer = [this, &samples] {
            const int position = form->ProgressBar1.position();
            if (samples.positions.empty() || samples.positions.back() != position) samples.positions.push_back(position);
            const std::string status = windowText(form->Label1.handle());
            if (samples.statuses.empty() || samples.statuses.back() != status) samples.statuses.push_back(status);
            samples.busySeen = samples.busySeen || application.busy();
        };
        sampler.setEnabled(true);
    }

    // Presses Install, then Close once the bar has reached `position`, and runs the program's
    // loop, which returns once the install has ended. Notes every dialog seen meanwhile.
    struct CloseRun {
        bool closed = false;
        std::vector<std::string> shown;
    };
    CloseRun installAndCloseAt(int position) {
        CloseRun run;
        sampler.onTimer = [&] {
            for (const char* dialog : {"TAskUserForm", "TMessageForm", "TLogForm"})
                if (!topWindowsOfClass(dialog).empty()) run.shown.push_back(dialog);
            // The closed flag makes Close go out once, not on every 5 ms sample after the bar
            // passes the position.
            if (!run.closed && form->ProgressBar1.position() >= position) {
                run.closed = true;
                PostMessageA(form->Button3.handle(), BM_CLICK, 0, 0);
            }
        };
        sampler.setEnabled(true);
        // Install is posted rather than clicked, so it runs inside application.run and the Close
        // posted by the sampler reaches the form while the install is still going.
        PostMessageA(form->Button4.handle(), BM_CLICK, 0, 0);
        application.run();
        return run;
    }

    kit::FormPtr<SetupForm> form;
    // The sampler starts disabled and runs only once sample or installAndCloseAt turns it on.
    kit::Timer sampler{{.interval = 5, .enabled = false}};
};

TEST_F(Install, FromInstallToTheClosingQuestionWithProgressThePromptAndInstallAgain) {
    showForm();
    Samples samples;
    sample(samples);
    std::vector<std::string> seen;
    // Each waiter is registered only when the window before it appears, so the three dialogs must
    // come in this order.
    whenWindowAppears("TAskUserForm", [&](HWND prompt) {
        seen.push_back("prompt");
        pressKey(prompt, VK_RETURN);   // the focus starts on "Yes"
        whenWindowAppears("TMessageForm", [&](HWND box) {
            seen.push_back("question " + labelOf(box));
            pressKey(box, VK_RETURN);   // Yes: show the log
            whenWindowAppears("TLogForm", [&](HWND viewer) {
                seen.push_back("log viewer");
                PostMessageA(viewer, WM_CLOSE, 0, 0);
            });
        });
    });
    // click returns only after the install and every dialog it opened have ended, because they run
    // in nested loops.
    form->Button4.click();
    sampler.setEnabled(false);

    EXPECT_EQ(seen, (std::vector<std::string>{
                        "prompt",
                        "question Installation completed successfully!\n\n\rDo you wish to view the log generated "
                        "during installation?",
                        "log viewer"}));
    EXPECT_EQ(installed("bin\\Vantrim.exe"), "program");
    EXPECT_EQ(installed("Readme.txt"), "read me");
    EXPECT_EQ(installed("Data\\ships.db"), "new ships");
    EXPECT_EQ(installed("Data\\ships.db.bak"), "old ships");
    EXPECT_EQ(installed("Docs\\Notes.txt"), "notes");
    EXPECT_TRUE(std::filesystem::exists(dir / "Desktop\\Vantrim.lnk"));

    EXPECT_EQ(windowText(form->Button4.handle()), "Install again");
    // Four entries give four steps, so the bar ends full at 4.
    EXPECT_EQ(form->ProgressBar1.max(), 4);
    EXPECT_EQ(form->ProgressBar1.position(), 4);
    EXPECT_EQ(windowText(form->Label1.handle()), "Installing - Finished successfully");
    EXPECT_EQ(form->Label14.colour(), RGB(0, 0, 0));
    EXPECT_FALSE(form->state().installRunning);
    EXPECT_FALSE(application.busy()) << "the hourglass goes when the install ends";
    EXPECT_TRUE(samples.busySeen);
    // The bar and the status line moved while the install ran, not only at its end.
    EXPECT_GE(samples.positions.size(), 3u);
    EXPECT_TRUE(std::is_sorted(samples.positions.begin(), samples.positions.end()));
    EXPECT_GE(samples.statuses.size(), 4u);
    EXPECT_FALSE(form->state().log.empty());
    EXPECT_EQ(form->state().log.back(), " Finished successfully");
}

TEST_F(Install, ACutPackageEndsWithTheFailureNoticeAndTheLogViewer) {
    MemoryStream bytes;
    writePackage(bytes, package);
    // The last 12 bytes are cut off, so reading fails partway through the entries.
    writePackageFile(static_cast<std::size_t>(bytes.size()) - 12);
    showForm();
    std::vector<std::string> seen;
    whenWindowAppears("TMessageForm", [&](HWND error) {
        seen.push_back(labelOf(error));
        pressKey(error, VK_RETURN);
        whenWindowAppears("TMessageForm", [&](HWND failed) {
            seen.push_back(labelOf(failed));
            pressKey(failed, VK_RETURN);
            whenWindowAppears("TLogForm", [&](HWND viewer) {
                seen.push_back("log viewer");
                PostMessageA(viewer, WM_CLOSE, 0, 0);
            });
        });
    });
    form->Button4.click();

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].rfind("ERROR: ", 0), 0u) << seen[0];
    EXPECT_EQ(seen[1], "Installation FAILED. Unknown problem occured.");
    EXPECT_EQ(seen[2], "log viewer");
    // The log stores the error text with a leading space, as it does every line.
    EXPECT_EQ(form->state().log.back(), " " + seen[0]);
    EXPECT_EQ(windowText(form->Button4.handle()), "Install") << "the caption changes only after a whole install";
    EXPECT_FALSE(application.busy());
}

TEST_F(Install, CloseDuringAPacedInstallLetsItRunToItsEndUnaskedAndThenEndsTheProgram) {
    package.pacing = 2;
    package.entries.push_back(fileEntry(0, "Docs", "Guide.txt", "guide"));
    package.entries.push_back(fileEntry(0, "Docs", "Index.txt", "index"));
    writePackageFile();
    showForm();
    // Close comes at position 2, before the ships.db prompt would have been seen.
    const auto [closed, shown] = installAndCloseAt(2);

    EXPECT_TRUE(closed);
    EXPECT_TRUE(application.endRequested());
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(installed("Docs\\Index.txt"), "index") << "the last entry was written";
    // Per the log, the unseen prompt counts as declined, so the old ships.db stays.
    EXPECT_EQ(installed("Data\\ships.db"), "old ships") << "the prompt answered 2 unseen";
    const std::vector<std::string> log = form->state().log.lines();
    EXPECT_NE(std::find(log.begin(), log.end(), " User declined to install ships.db"), log.end());
    EXPECT_EQ(log.back(), " Finished successfully");
}

// A fast install of many small files, as a product with thousands of them runs.
class ManyFiles : public Install {
protected:
    static constexpr int kFiles = 400;
    ManyFiles() {
        package.pacing = 0;
        package.entries.clear();
        // Each entry has a distinct four-digit name, area1000 to area1399, so the log lines sort
        // in order.
        for (int i = 0; i < kFiles; ++i)
            package.entries.push_back(fileEntry(0, "Charts", "area" + std::to_string(1000 + i) + ".chart", "chart"));
        package.entries.push_back(fileEntry(0, "bin", "Vantrim.exe", "program"));
        writePackageFile();
    }
};

// Counts the texts given to a window.
class TextWatch {
public:
    // The subclass counts every WM_SETTEXT the status label receives, whatever its source.
    explicit TextWatch(HWND window) : window_(window) { SetWindowSubclass(window, watch, 8, reinterpret_cast<DWORD_PTR>(this)); }
    ~TextWatch() { RemoveWindowSubclass(window_, watch, 8); }
    int texts = 0;

private:
    static LRESULT CALLBACK watch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
        if (message == WM_SETTEXT) ++reinterpret_cast<TextWatch*>(data)->texts;
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }
    HWND window_;
};

TEST_F(ManyFiles, TheLogIsWholeAndInOrderWhileTheWindowShowsTheStepsAtTheDisplaysPace) {
    showForm();
    bool asked = false;
    whenWindowAppears("TMessageForm", [&](HWND box) {
        asked = true;
        // When the run pauses for its question, the label shows its last step.
        EXPECT_EQ(windowText(form->Label1.handle()), "Installing - Finished successfully");
        // 400 charts plus the program make 401 steps, so the bar is full when the question comes.
        EXPECT_EQ(form->ProgressBar1.position(), kFiles + 1);
        pressKey(box, VK_ESCAPE);
    });
    TextWatch label(form->Label1.handle());
    const auto start = std::chrono::steady_clock::now();
    form->Button4.click();
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(asked);

    const std::string charts = installFolder() + "\\Charts\\";
    // The Charts folder is created once, before its first file, and bin only before the program.
    std::vector<std::string> expected = {" Unpacking compressed data .. ", " Created directory " + charts};
    for (int i = 0; i < kFiles; ++i)
        expected.push_back(" File " + charts + "area" + std::to_string(1000 + i) + ".chart written successfully.");
    expected.push_back(" Created directory " + installFolder() + "\\bin\\");
    expected.push_back(" File " + installFolder() + "\\bin\\Vantrim.exe written successfully.");
    expected.push_back(" Created desktop icon for " + installFolder() + "\\bin\\Vantrim.exe");
    expected.push_back(" Finished successfully");
    EXPECT_EQ(form->state().log.lines(), expected);
    EXPECT_EQ(windowText(form->Label1.handle()), "Installing - Finished successfully");
    // Once a frame (25 ms) at most, and at the question: not once for each of the 400 steps.
    const auto frames = std::chrono::duration_cast<std::chrono::milliseconds>(took).count() / 25;
    EXPECT_LE(label.texts, frames + 3) << "the install took " << frames << " frames";
    EXPECT_LT(label.texts, kFiles / 2);
}

TEST_F(ManyFiles, CloseDuringAFastInstallIsAnsweredAndTheProgramEndsWithTheInstall) {
    showForm();
    // With pacing 0, Close comes when the bar reaches 20 and the install continues to its end.
    const auto [closed, shown] = installAndCloseAt(20);

    EXPECT_TRUE(closed);
    EXPECT_TRUE(application.endRequested());
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_LT(form->state().log.size(), 10u + kFiles) << "the log is whole";
    EXPECT_EQ(form->state().log.back(), " Finished successfully");
    EXPECT_EQ(installed("bin\\Vantrim.exe"), "program");
}

TEST_F(Install, InstallPressedAgainWhileAnInstallRunsStartsNothing) {
    showForm();
    int nested = 0;
    whenWindowAppears("TAskUserForm", [&](HWND prompt) {
        // A second press while the first install waits for the answer.
        const size_t before = form->state().log.size();
        form->Button4.click();
        form->Button6.click();
        nested += form->state().log.size() != before;
        pressKey(prompt, VK_RETURN);
        // Escape dismisses the closing question once the first install ends.
        whenWindowAppears("TMessageForm", [&](HWND box) { pressKey(box, VK_ESCAPE); });
    });
    form->Button4.click();
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(installed("Data\\ships.db"), "new ships");
    EXPECT_EQ(form->state().log.back(), " Finished successfully");
}

} // namespace
} // namespace vantrim::ui::testing
