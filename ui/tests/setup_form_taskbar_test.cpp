// The taskbar button's progress while the main window runs an operation: the same progress as
// ProgressBar1 at every step, taken off the button when the operation ends, a failed one
// included; and nothing at all where the system has no taskbar list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "formats/archive_name.h"
#include "ui/tests/fake_taskbar_list.h"
#include "ui/tests/setup_form_fixture.h"

namespace vantrim::ui::testing {
namespace {

using Call = FakeTaskbarList::Call;

// One dialog expected in turn and the button that answers it (none: the window is closed).
// Buttons are pressed, not keys: a key goes to the focused window, which on a busy machine,
// with other programs' windows about, may not be the dialog yet.
struct Answer {
    const char* windowClass;
    const char* button = nullptr;
};

void pressButton(HWND dialog, const std::string& text) {
    for (HWND child : childrenOfClass(dialog, "Button"))
        if (windowText(child) == text)
            if (auto* button = dynamic_cast<kit::Button*>(kit::Window::fromHandle(child))) return button->click();
    ADD_FAILURE() << "no button \"" << text << "\" in the " << classOf(dialog);
    PostMessageA(dialog, WM_CLOSE, 0, 0);
}

// Answers the dialogs in the order given, each from inside the modal loop that shows it, and
// notes the class and text of each one answered.
void answerInTurn(std::shared_ptr<std::vector<Answer>> answers, std::vector<std::string>& seen) {
    if (answers->empty()) return;
    const Answer next = answers->front();
    answers->erase(answers->begin());
    whenWindowAppears(next.windowClass, [answers, next, &seen](HWND dialog) {
        const std::vector<HWND> labels = childrenOfClass(dialog, "VantrimLabel");
        seen.push_back(std::string(next.windowClass) + (labels.empty() ? "" : ": " + windowText(labels.front())));
        if (next.button)
            pressButton(dialog, next.button);
        else
            PostMessageA(dialog, WM_CLOSE, 0, 0);
        answerInTurn(answers, seen);
    });
}

class TaskbarProgressTest : public SetupFormTest {
protected:
    TaskbarProgressTest() {
        package.entries = {fileEntry(0, "bin", "Vantrim.exe", "program"), fileEntry(0, "", "Readme.txt", "read me"),
                           fileEntry(3, "Data", "ships.db", "new ships"), fileEntry(0, "Docs", "Notes.txt", "notes")};
        std::filesystem::create_directories(installFolder() + "\\Data");
        TempFolder::writeFile(installFolder() + "\\Data\\ships.db", "old ships");
        writePackageFile();
        taskbar.observe = [this] {
            const int minimum = form->ProgressBar1.min();
            return std::to_string(form->ProgressBar1.position() - minimum) + "/" +
                   std::to_string(form->ProgressBar1.max() - minimum);
        };
    }
    ~TaskbarProgressTest() override {
        form.reset();
        DeleteFileA(archivePathFor(installFolder()).c_str());
    }

    void showForm(TaskbarListSource source, bool backup) {
        form = makeForm(std::move(source));
        form->show();
        form->Edit1.setText(installFolder());
        form->CheckBox1.setChecked(backup);
    }
    TaskbarListSource fake() {
        return [this] { return taskbar.share(); };
    }

    // Runs a command with its dialogs answered in turn; returns the calls it made.
    std::vector<Call> run(void (SetupForm::*command)(), std::vector<Answer> answers) {
        std::vector<std::string> seen;
        answerInTurn(std::make_shared<std::vector<Answer>>(answers), seen);
        const size_t before = taskbar.calls.size();
        (form.get()->*command)();
        stopWaiting();
        std::string shown;
        for (const std::string& dialog : seen) shown += "\n  " + dialog;
        EXPECT_EQ(seen.size(), answers.size()) << "a dialog did not appear; shown:" << shown;
        dialogs = shown;
        return {taskbar.calls.begin() + static_cast<std::ptrdiff_t>(before), taskbar.calls.end()};
    }

    // Each call made for the window, the progress on at the start, every value the bar's
    // own at that moment, and the progress off at the end.
    void expectFollowedTheBar(const std::vector<Call>& calls) {
        ASSERT_GE(calls.size(), 3u) << "dialogs shown:" << dialogs;
        EXPECT_EQ(calls.front().what, "normal");
        EXPECT_EQ(calls.back().what, "no progress");
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].window, form->handle()) << i << ": " << calls[i].what;
            if (i > 0 && i + 1 < calls.size()) {
                EXPECT_EQ(calls[i].what, calls[i].observed) << "call " << i;
            }
        }
    }

    static std::vector<std::string> values(const std::vector<Call>& calls) {
        std::vector<std::string> out;
        for (const Call& call : calls)
            if (!call.observed.empty()) out.push_back(call.what);
        return out;
    }

    FakeTaskbarList taskbar;
    kit::FormPtr<SetupForm> form;
    std::string dialogs;   // those the last command showed, for the failure messages
};

TEST_F(TaskbarProgressTest, FollowsTheBarThroughAnInstallAndGoesWhenItEndsWhileARestoreShowsNone) {
    showForm(fake(), true);
    const std::vector<Call> install = run(&SetupForm::Button4Click, {{"TMessageForm", "&No"},    // backup done
                                                                     {"TAskUserForm", "Yes"},    // ships.db: Yes
                                                                     {"TMessageForm", "&No"}});  // installed
    expectFollowedTheBar(install);
    const std::vector<std::string> installValues = values(install);
    ASSERT_FALSE(installValues.empty());
    EXPECT_EQ(installValues.back(), "4/4");
    // The button follows the bar at the display's pace, not at every entry; while the prompt
    // waits for its answer, the entries written before it show.
    EXPECT_NE(installValues.front(), "4/4")
        << "the entries before the prompt are shown while it asks: " << ::testing::PrintToString(installValues);
    EXPECT_EQ(std::count_if(install.begin(), install.end(), [](const Call& c) { return c.what == "normal"; }), 1)
        << "the backup and the install show one run of progress";
    EXPECT_EQ(form->state().log.back(), " Finished successfully");

    // The restore's check moves the bar as it reads the archive: the button follows it, and
    // nothing is left on it when the restore ends.
    ASSERT_TRUE(form->Button6.visible()) << "the backup made an archive";
    const std::vector<Call> restore = run(&SetupForm::Button6Click, {{"TMessageForm", "&Yes"},    // restore it
                                                                     {"TMessageForm", "&Yes"},    // erase the folder
                                                                     {"TMessageForm", "&No"}});  // restored
    expectFollowedTheBar(restore);
    EXPECT_EQ(TempFolder::read(installFolder() + "\\Data\\ships.db"), "old ships");
    EXPECT_EQ(taskbar.initCalls, 1) << "the list is made and initialised once";
}

std::function<void()>& onTick() {
    static std::function<void()> action;
    return action;
}
void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    if (onTick()) onTick()();
}

TEST_F(TaskbarProgressTest, IsTakenOffWhenAnInstallFailsHalfWay) {
    // A folder where the second entry's file goes: writing it fails after the first entry. It is
    // made once the run is past its check (which refuses such a folder before anything is
    // written): when the first entry's file is there. The pacing lets the window's timer run
    // between the entries.
    package.pacing = 1;
    writePackageFile();
    const std::string readme = installFolder() + "\\Readme.txt";
    onTick() = [&] {
        if (std::filesystem::exists(installFolder() + "\\bin\\Vantrim.exe") && !std::filesystem::exists(readme))
            std::filesystem::create_directories(readme);
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, tick);
    showForm(fake(), false);
    const std::vector<Call> calls = run(&SetupForm::Button4Click, {{"TMessageForm", "OK"},   // the error
                                                                   {"TMessageForm", "OK"},   // failed
                                                                   {"TLogForm"}});                // the log
    KillTimer(nullptr, timer);
    onTick() = nullptr;
    ASSERT_TRUE(std::filesystem::is_directory(readme));
    expectFollowedTheBar(calls);
    ASSERT_FALSE(values(calls).empty());
    EXPECT_EQ(values(calls).back(), "2/4") << "the first entry written";
    EXPECT_EQ(TempFolder::read(installFolder() + "\\bin\\Vantrim.exe"), "program");
}

TEST_F(TaskbarProgressTest, ASecondPressOfInstallOrRestoreDuringAnInstallLeavesItsProgressOnTheButton) {
    showForm(fake(), false);
    std::vector<Call> nested;
    bool prompted = false;
    whenWindowAppears("TAskUserForm", [&](HWND prompt) {
        prompted = true;
        const size_t before = taskbar.calls.size();
        form->Button4Click();
        form->Button6Click();
        nested.assign(taskbar.calls.begin() + static_cast<std::ptrdiff_t>(before), taskbar.calls.end());
        pressButton(prompt, "Yes");
        whenWindowAppears("TMessageForm", [](HWND box) { pressButton(box, "&No"); });
    });
    form->Button4Click();
    ASSERT_TRUE(prompted);
    EXPECT_TRUE(nested.empty()) << nested.front().what;
    ASSERT_FALSE(taskbar.calls.empty());
    EXPECT_EQ(taskbar.calls.back().what, "no progress") << "the install's own end takes it off";
    EXPECT_EQ(form->state().log.back(), " Finished successfully");
}

TEST_F(TaskbarProgressTest, WithoutAUsableTaskbarListTheInstallRunsAndNothingIsCalled) {
    struct Case {
        const char* name;
        bool listOffered;
        HRESULT initResult;
    };
    for (const Case& c : {Case{"no taskbar list", false, S_OK}, Case{"initialising fails", true, E_FAIL}}) {
        SCOPED_TRACE(c.name);
        taskbar.initResult = c.initResult;
        taskbar.initCalls = 0;
        TaskbarListSource source = [&]() -> ComPtr<ITaskbarList3> {
            return c.listOffered ? taskbar.share() : ComPtr<ITaskbarList3>();
        };
        showForm(source, false);
        const std::vector<Call> calls = run(&SetupForm::Button4Click, {{"TAskUserForm", "Yes"},
                                                                       {"TMessageForm", "&No"}});
        EXPECT_TRUE(calls.empty()) << calls.front().what;
        EXPECT_EQ(taskbar.initCalls, c.listOffered ? 1 : 0);
        EXPECT_EQ(form->state().log.back(), " Finished successfully");
        EXPECT_EQ(form->ProgressBar1.position(), 4);
        form.reset();
        EXPECT_EQ(taskbar.references, 1u) << "the window let go of the list";
        // The next case installs afresh.
        std::filesystem::remove_all(installFolder());
        std::filesystem::create_directories(installFolder() + "\\Data");
        TempFolder::writeFile(installFolder() + "\\Data\\ships.db", "old ships");
    }
}

TEST_F(TaskbarProgressTest, TheWindowLetsGoOfTheListWhenItGoes) {
    showForm(fake(), false);
    run(&SetupForm::Button4Click, {{"TAskUserForm", "Yes"}, {"TMessageForm", "&No"}});
    EXPECT_EQ(taskbar.references, 2u);
    form.reset();
    EXPECT_EQ(taskbar.references, 1u);
}

} // namespace
} // namespace vantrim::ui::testing
