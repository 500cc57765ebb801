// The driver itself, on the windowing layer's demo program: it finds windows by class and
// caption, reads and answers a question box, types, ticks and presses, and when the program
// does not show what is awaited it fails with a message that says what was awaited and what
// was there instead.
#include <gtest/gtest.h>

#include "e2e/driver/program.h"
#include "e2e/driver/save_dialog.h"
#include "e2e/fixtures/build_tree.h"
#include "formats/tests/temp_folder.h"

namespace vantrim::e2e {
namespace {

// The dialog classes handed to every Program below. With them, a box that the scenario did not
// wait for ends a wait at once; AnUnexpectedBoxFailsTheWaitAtOnce checks this with a TMessageForm.
const std::vector<std::string> kDialogs = {"TMessageForm", "#32770"};
const Caption kDemoCaption = Caption::exactly("Vantrim Installer | windowing layer");

// The message of the DriverError that `action` raises, or "(none)".
template <typename F>
std::string failureOf(F&& action) {
    // Only a DriverError is caught; any other exception passes through to the test. An action that
    // raises nothing yields "(none)", so a later contains() check fails and its streamed message
    // shows that nothing was raised.
    try {
        action();
    } catch (const DriverError& e) {
        return e.what();
    }
    return "(none)";
}

// Failure messages are checked by a part, not whole, so the rest of them, such as the listing of
// the screen, is not fixed by these tests.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Driver, AnswersAQuestionTypesTicksAndCloses) {
    // The third argument changes what the demo shows and so what each test awaits: with "question"
    // a Confirm box comes before the form is used.
    Program demo(kitDemoExe(), kDialogs, "question");
    const UiWindow form = demo.window("TKitDemo", kDemoCaption);
    const UiWindow box = demo.window("TMessageForm", Caption::exactly("Confirm"));
    // ASSERT, not EXPECT, because front() on an empty vector would be undefined.
    ASSERT_EQ(box.children("VantrimLabel").size(), 1u);
    EXPECT_EQ(box.children("VantrimLabel").front().text(),
              "The installation has finished. Would you like to read the log of what was done?");
    // The '&' is part of the text the window gives (the mark of its access key), and child()
    // compares exactly, so it must be written.
    box.child("Button", "&No").click();
    demo.waitUntilGone(box);

    // at() raises an error instead of reading past the end when the form has no Edit; index 0 is
    // the first created.
    const UiWindow folder = form.children("Edit").at(0);
    EXPECT_EQ(folder.text(), "C:\\Program Files\\Vantrim");
    folder.type("D:\\Ships");
    // type() does not wait for the program, so the new text is polled for.
    demo.waitUntil("the typed folder", [&] { return folder.text() == "D:\\Ships"; });

    const UiWindow backup = form.child("Button", "Create backup of any prior installation (Recommended)");
    EXPECT_TRUE(backup.checked());
    // setChecked clicks only when the state differs, and the click does not wait, so each change
    // is awaited before the next.
    backup.setChecked(false);
    demo.waitUntil("the box unticked", [&] { return !backup.checked(); });
    backup.setChecked(true);
    demo.waitUntil("the box ticked", [&] { return backup.checked(); });

    const UiWindow progress = form.children("msctls_progress32").at(0);
    EXPECT_EQ(progress.progressPosition(), 60);
    form.child("Button", "Install").click();
    // One press of Install is expected to take the bar from 60 to exactly 70.
    demo.waitUntil("the progress bar moved", [&] { return progress.progressPosition() == 70; });

    form.child("Button", "Close").click();
    EXPECT_EQ(demo.waitForEnd(), 0u);
}

TEST(Driver, FillsInTheSaveDialog) {
    const testing::TempFolder folder;
    Program demo(kitDemoExe(), kDialogs, "save");
    demo.window("TKitDemo", kDemoCaption);
    // Typed without its extension, which the dialog adds.
    saveAs(demo, folder / "chosen");
    // The file holds the text of the folder field, the same default read at the first test; the
    // read is retried until the dialog has written it.
    demo.waitUntil("the chosen file written", [&] { return testing::TempFolder::read(folder / "chosen.txt") == "C:\\Program Files\\Vantrim"; });
    demo.window("TKitDemo", kDemoCaption).child("Button", "Close").click();
    EXPECT_EQ(demo.waitForEnd(), 0u);
}

TEST(Driver, AWindowThatDoesNotComeFailsNamingItAndShowingTheScreen) {
    Program demo(kitDemoExe(), kDialogs);
    demo.window("TKitDemo", kDemoCaption);
    const std::string message =
        failureOf([&] { demo.window("TAskUserForm", Caption::exactly("Please select action .."), Deadline(std::chrono::milliseconds(300))); });
    EXPECT_TRUE(contains(message, "kit_demo.exe did not show a window of class TAskUserForm with the caption "
                                  "\"Please select action ..\" within 300 ms. On the screen:\nTKitDemo "
                                  "\"Vantrim Installer | windowing layer\""))
        << message;
    // The screen listing indents each child four spaces under its top-level window.
    EXPECT_TRUE(contains(message, "\n    Button \"Install\"")) << message;

    const std::string missing = failureOf([&] { demo.window("TKitDemo", kDemoCaption).child("Button", "Restore backup"); });
    // child() fails with the class, the text and the describe() listing of the window it searched.
    EXPECT_TRUE(contains(missing, "No Button with the text \"Restore backup\" in the window:\nTKitDemo")) << missing;
}

TEST(Driver, AnUnexpectedBoxFailsTheWaitAtOnce) {
    Program demo(kitDemoExe(), kDialogs, "notice");
    const auto start = std::chrono::steady_clock::now();
    const std::string message = failureOf([&] { demo.window("TMessageForm", Caption::exactly("Confirm")); });
    EXPECT_TRUE(contains(message, "kit_demo.exe showed a window that the scenario did not expect while the driver "
                                  "waited for a window of class TMessageForm with the caption \"Confirm\":\n"
                                  "TMessageForm \"Vantrim Installer\""))
        << message;
    EXPECT_TRUE(contains(message, "VantrimLabel \"ERROR: Cannot create file")) << message;
    // Failing before kPatience shows that the box ended the wait instead of a timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kPatience) << "not after the whole patience";
}

TEST(Driver, AProgramThatEndsFailsTheWaitAtOnce) {
    Program demo(kitDemoExe(), kDialogs);
    demo.window("TKitDemo", kDemoCaption).child("Button", "Close").click();
    // After Close the program ends; the wait reports its exit code instead of running out.
    const std::string message = failureOf([&] { demo.window("TLogForm", Caption::exactly("Log details ...")); });
    EXPECT_TRUE(contains(message, "kit_demo.exe ended (exit code 0) while the driver waited for a window of class "
                                  "TLogForm with the caption \"Log details ...\""))
        << message;
}

TEST(Driver, ACaptionMayBeGivenByItsBeginning) {
    EXPECT_TRUE(Caption::startingWith("Installer | Vantrim | ").matches("Installer | Vantrim | Orvik Marine"));
    // The prefix must be there whole: "Installer | Vantrim" lacks the trailing " | ".
    EXPECT_FALSE(Caption::startingWith("Installer | Vantrim | ").matches("Installer | Vantrim"));
    // An exact caption counts every character, a trailing space included.
    EXPECT_FALSE(Caption::exactly("Confirm").matches("Confirm "));
    EXPECT_EQ(Caption::startingWith("Installer").describe(), "starting with \"Installer\"");
}

} // namespace
} // namespace vantrim::e2e
