// SETUP.EXE as a screen reader meets it, from a process of its own: the main window's
// controls, the question box and the overwrite prompt read through Active Accessibility, and
// what a whole install tells of its progress through the events a screen reader listens to.
#include "e2e/driver/screen_reader.h"
#include "e2e/releases.h"
#include "e2e/scenario.h"

namespace vantrim::e2e {
namespace {

const std::string kInstalled =
    "Installation completed successfully!\n\n\rDo you wish to view the log generated during installation?";

class ScreenReader : public Scenario {
protected:
    ScreenReader() : Scenario("C:\\Program Files\\Vantrim Reader", "Vantrim screen reader.exe") {}

    // The releases, each entry taking at least a tenth of a second: every step of the
    // install stays on the screen for several frames.
    void shipFirstRelease() { package(settings("{program files}\\Vantrim Reader", 1, kReleaseSettings), firstRelease()); }
    void shipSecondRelease() { package(settings("{program files}\\Vantrim Reader", 0, kReleaseSettings), secondRelease()); }
};

// A question box of the program, waited for, then read from here as a screen reader does.
struct ReadBox {
    UiWindow window;
    Reading self;
    std::vector<Reading> children;   // every one below it, as a screen reader walks them
};

void walk(const AccessibleRef& object, std::vector<Reading>& into) {
    for (long child = 1; child <= object.childCount(); ++child) {
        if (const auto inner = object.childObject(child)) {
            into.push_back(inner->read());
            walk(*inner, into);
        } else {
            into.push_back(object.read(child));
        }
    }
}

ReadBox readBox(SetupProgram& setup, const std::string& className, const Caption& caption) {
    ReadBox box{setup.window(className, caption), {}, {}};
    const AccessibleRef object = AccessibleRef::ofWindow(box.window.handle());
    box.self = object.read();
    walk(object, box.children);
    return box;
}

const Reading* childNamed(const ReadBox& box, const std::string& name) {
    for (const Reading& child : box.children)
        if (child.name == name) return &child;
    return nullptr;
}

TEST_F(ScreenReader, ReadsTheWindowsAndHearsEveryStepOfAnInstall) {
    shipFirstRelease();
    SetupProgram setup = start();
    MainWindow main(setup);

    // The main window, control by control.
    const Reading window = readWindow(main.window().handle());
    EXPECT_EQ(window.role, ROLE_SYSTEM_CLIENT);
    EXPECT_EQ(window.name, "Installer | Vantrim | \xA9 2026 Orvik Maritime Software AS");
    const Reading folder = readWindow(main.folderBox().handle());
    EXPECT_EQ(folder.role, ROLE_SYSTEM_TEXT);
    EXPECT_EQ(folder.name, "Current installation path");
    EXPECT_EQ(folder.value, installFolder);
    const Reading backup = readWindow(main.backupBox().handle());
    EXPECT_EQ(backup.role, ROLE_SYSTEM_CHECKBUTTON);
    EXPECT_EQ(backup.name, "Create backup of any prior installation (Recommended)");
    EXPECT_EQ(backup.state & STATE_SYSTEM_CHECKED, STATE_SYSTEM_CHECKED);
    for (const auto& [button, name] : {std::pair{main.installButton(), "Install"}, std::pair{main.changeButton(), "Change"},
                                       std::pair{main.closeButton(), "Close"}}) {
        const Reading reading = readWindow(button.handle());
        EXPECT_EQ(reading.role, ROLE_SYSTEM_PUSHBUTTON) << name;
        EXPECT_EQ(reading.name, name);
        EXPECT_EQ(reading.defaultAction, "Press") << name;
    }
    EXPECT_EQ(readWindow(main.restoreButton().handle()).state & STATE_SYSTEM_INVISIBLE, STATE_SYSTEM_INVISIBLE);
    const Reading ship = readWindow(main.label("MV Nordlys").handle());
    EXPECT_EQ(ship.role, ROLE_SYSTEM_STATICTEXT);
    EXPECT_EQ(ship.name, "MV Nordlys");
    EXPECT_EQ(readWindow(main.label("support@orvik-maritime.no").handle()).role, ROLE_SYSTEM_STATICTEXT);
    const UiWindow bar = main.progressBar();
    const Reading barBefore = readWindow(bar.handle());
    EXPECT_EQ(barBefore.role, ROLE_SYSTEM_PROGRESSBAR);
    EXPECT_EQ(barBefore.value, "0%");
    const UiWindow status = main.label("    ");

    // The whole install, heard as a screen reader hears it.
    EventCounter events(EVENT_SYSTEM_ALERT, EVENT_OBJECT_VALUECHANGE, setup.processId());
    main.pressInstall();
    const ReadBox question = readBox(setup, "TMessageForm", Caption::exactly("Confirm"));
    EXPECT_EQ(question.self.role, ROLE_SYSTEM_DIALOG);
    EXPECT_EQ(question.self.description, kInstalled);
    const Reading* text = childNamed(question, kInstalled);
    ASSERT_NE(text, nullptr) << "the question's text";
    EXPECT_EQ(text->role, ROLE_SYSTEM_STATICTEXT);
    const Reading* yes = childNamed(question, "Yes");
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->shortcut, "Alt+Y");
    EXPECT_EQ(yes->state & STATE_SYSTEM_DEFAULT, STATE_SYSTEM_DEFAULT);
    EXPECT_EQ(readWindow(bar.handle()).value, "100%");
    answerQuestion(setup, kInstalled, Answer::No);
    EventCounter::pump();

    // Eight entries, each on the screen for a tenth of a second: each one's step is told at
    // least once. Never more often than the status line changed: once for each line of the
    // log at most (an entry may log two lines, of which only the last shows).
    constexpr int kEntries = 8, kLogLines = 15;
    const int names = events.count(EVENT_OBJECT_NAMECHANGE, status.handle());
    EXPECT_GE(names, kEntries);
    EXPECT_LE(names, kLogLines);
    // The bar moves once for each entry and is told once for each move it shows: the seven
    // entries with contents are paced and each shows; the empty file is made in no time and
    // its move may share a frame with the next one.
    const int values = events.count(EVENT_OBJECT_VALUECHANGE, bar.handle());
    EXPECT_GE(values, kEntries - 1);
    EXPECT_LE(values, kEntries);
    EXPECT_EQ(events.count(EVENT_SYSTEM_DIALOGSTART, question.window.handle()), 1);
    EXPECT_EQ(events.count(EVENT_SYSTEM_ALERT), 0) << "nothing failed";
    main.pressClose();
    ASSERT_EQ(setup.waitForEnd(), 0u);

    // The second release over the first: the overwrite prompt, read before it is answered.
    shipSecondRelease();
    SetupProgram again = start();
    MainWindow second(again);
    second.setBackup(false);
    second.pressInstall();
    const ReadBox prompt = readBox(again, "TAskUserForm", Caption::exactly("Please select action .."));
    EXPECT_EQ(prompt.self.role, ROLE_SYSTEM_DIALOG);
    EXPECT_EQ(prompt.self.name, "Please select action ..");
    for (const std::string& shown :
         {std::string("The installer have found the following file already present on your system :"),
          installFolder + "\\Data\\charts.db", std::string("Do you wish to overwrite?")}) {
        const Reading* label = childNamed(prompt, shown);
        ASSERT_NE(label, nullptr) << shown;
        EXPECT_EQ(label->role, ROLE_SYSTEM_STATICTEXT) << shown;
    }
    const Reading* keep = childNamed(prompt, "Create backup of your original file(s)");
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->role, ROLE_SYSTEM_CHECKBUTTON);
    EXPECT_EQ(keep->state & STATE_SYSTEM_CHECKED, STATE_SYSTEM_CHECKED);
    for (const char* answer : {"Yes", "No", "Yes to all", "No to all"}) {
        const Reading* button = childNamed(prompt, answer);
        ASSERT_NE(button, nullptr) << answer;
        EXPECT_EQ(button->role, ROLE_SYSTEM_PUSHBUTTON) << answer;
    }
    answerOverwrite(again, installFolder + "\\Data\\charts.db", "Yes to all");
    answerQuestion(again, kInstalled, Answer::No);
    second.pressClose();
    EXPECT_EQ(again.waitForEnd(), 0u);
}

} // namespace
} // namespace vantrim::e2e
