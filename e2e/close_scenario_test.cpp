// Close pressed while a paced install runs: the install goes on to its end, the prompts that
// would come later answer for themselves unseen, and the program then ends with every file
// whole.
#include "e2e/fixtures/folder_state.h"
#include "e2e/fixtures/user_places.h"
#include "e2e/scenario.h"

namespace vantrim::e2e {
namespace {

class CloseDuringInstall : public Scenario {
protected:
    CloseDuringInstall() : Scenario({}, "Vantrim close during install.exe") {}
};

const std::uint32_t kOld = stampOf(2023, 1, 2, 3, 4, 6), kNew = stampOf(2025, 7, 8, 9, 10, 12);

TEST_F(CloseDuringInstall, LetsTheInstallEndAndAnswersLaterPromptsUnseen) {
    // Six libraries first (a third of a second each), then two databases that ask.
    std::vector<FileState> product;
    for (char c = '1'; c <= '6'; ++c) product.push_back({std::string("bin\\Part") + c + ".dll", "MZ part " + std::string(1, c), kNew});
    product.push_back({"bin\\Vantrim.exe", "MZ vantrim", kNew});
    product.push_back({"zdata\\charts.db", "new charts", kNew});
    product.push_back({"zdata\\ships.db", "new ships", kNew});
    package(settings("{program files}\\Vantrim", 3, "action zdata\\*.db = 3\n"), product);
    const std::vector<FileState> present = {{"zdata\\charts.db", "charts the user edited", kOld},
                                            {"zdata\\ships.db", "ships the user edited", kOld}};
    writeFiles(installFolder, present);

    SetupProgram setup = start();
    MainWindow main(setup);
    main.typeFolder(installFolder);
    main.setBackup(false);
    main.pressInstall();
    setup.waitUntil("the install at its second entry", [&] { return main.progressBar().progressPosition() >= 2; });
    main.pressClose();
    // The prompts and the closing question would each stop the program; it ends on its own.
    EXPECT_EQ(setup.waitForEnd(), 0u);

    std::vector<FileState> expected = product;
    expected.resize(7);   // the libraries and the program, written whole
    expected.insert(expected.end(), present.begin(), present.end());   // not overwritten
    EXPECT_EQ(filesBelow(installFolder), sorted(expected));
    EXPECT_EQ(shortcutTarget(desktopLink()), installFolder + "\\bin\\Vantrim.exe") << "the install reached its end";
    EXPECT_FALSE(backupArchiveOf(installFolder).has_value()) << "the backup box was unticked";
}

} // namespace
} // namespace vantrim::e2e
