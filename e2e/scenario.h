#pragma once
// What every scenario stands on: a folder of its own below the temporary folder, holding the
// vendor's product folder, the folder that is shipped (SETUP.EXE beside SetupData.vtz) and,
// unless a scenario installs elsewhere, the install folder; the desktop shortcut and the
// backup archive that the scenario leaves outside it are removed at its end.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/fixtures/product.h"
#include "e2e/setup_windows.h"
#include "formats/tests/temp_folder.h"

namespace vantrim::e2e {

void PrintTo(const FileState& file, std::ostream* out);

class Scenario : public ::testing::Test {
protected:
    // `shortcut` is the package's shortcut name; each scenario has its own, so that
    // scenarios may run side by side.
    Scenario(std::string installFolder, std::string shortcut);
    ~Scenario() override;

    // The folder that is shipped: SETUP.EXE, and SetupData.vtz once made.
    std::string shipped() const { return work_ / "shipped"; }
    std::string packagePath() const { return shipped() + "\\SetupData.vtz"; }
    // Makes SetupData.vtz in the shipped folder with vtzpack, from the manifest's settings
    // and the files of the product folder (made afresh).
    // `options` go to vtzpack (its signing options, for one).
    void package(const std::string& settings, const std::vector<FileState>& product, const std::string& options = {});
    // A manifest's settings: the ship, the default folder, the program, the scenario's
    // shortcut, the pacing, then `more` (actions and removal strings).
    std::string settings(const std::string& folder, int pacing, const std::string& more) const;

    // The desktop link that the package's shortcut name gives.
    std::string desktopLink() const;
    // A file in the scenario's own folder.
    std::string file(const std::string& name) const { return work_ / name; }
    // The lines of a saved log: each must end with CR LF.
    static std::vector<std::string> linesOf(const std::string& path);

    // Starts SETUP.EXE from the shipped folder.
    SetupProgram start() const { return SetupProgram(shipped()); }

    testing::TempFolder work_;
    const std::string installFolder;
    const std::string shortcut;
};

} // namespace vantrim::e2e
