/*
 * Sets up each install test with COM initialised, an install folder and a desktop folder inside a
 * temporary folder, and a package that already has its head, main program and shortcut. A test
 * then adds entries, may seed old files with existing(), and calls install(). install() writes the
 * package to disk and runs installRun against the same state, host and options. The helpers
 * resolve names against the install folder, so checks can name files as the package does.
 */
#pragma once
// A temporary install folder, a package written there by the package writer, and a run of the
// install over it with a scripted host and a desktop folder of the test's own.
#include <gtest/gtest.h>
#include <objbase.h>

#include <filesystem>

#include "engine/install/install_run.h"
#include "engine/install_state.h"
#include "engine/tests/scripted_host.h"
#include "formats/memory_stream.h"
#include "formats/fields.h"
#include "formats/package.h"
#include "formats/stamp.h"
#include "formats/tests/temp_folder.h"

namespace vantrim::testing {

// The time parts default to midnight, so stampOf(2001, 2, 3) is the start of that day.
inline std::uint32_t stampOf(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return joinStamp({y, mo, d, h, mi, s});
}

// Every entry gets this stamp unless a test gives another, and tests compare written files' stamps
// against it.
inline const std::uint32_t kStamp = stampOf(2020, 5, 17, 10, 30, 0);

inline PackageEntry entry(std::uint32_t action, const std::string& folder, const std::string& name,
                          const std::string& data, std::uint32_t stamp = kStamp) {
    // The text is copied byte for byte into the entry's data, so an empty string gives an empty
    // entry.
    return {action, folder, name, stamp, std::vector<std::uint8_t>(data.begin(), data.end())};
}

class InstallFixture : public ::testing::Test {
protected:
    InstallFixture() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);   // the shortcut is made through COM
        state.installFolder = dir / "Vantrim";
        std::filesystem::create_directories(desktop());
        // The desktop is looked up through a callable on each run, so a test can swap it for one
        // that returns nothing or throws.
        options.desktopFolder = [this] { return desktop(); };
        package.head = {"MV Nordlys", "{program files}\\Vantrim"};
        package.program = "bin\\Vantrim.exe";
        package.shortcut = "Vantrim.exe";
    }

    // Pairs with the CoInitializeEx in the constructor.
    ~InstallFixture() override { CoUninitialize(); }

    std::string desktop() const { return dir / "Desktop"; }
    std::string target(const std::string& relative) const { return state.installFolder + "\\" + relative; }
    std::string packagePath() const { return dir / "SetupData.vtz"; }

    // Writes the package again on every call, so changes a test makes to package before install()
    // take effect.
    void writePackageFile() const {
        MemoryStream bytes;
        writePackage(bytes, package);
        saveStreamToFile(bytes, packagePath());
    }
    // Writes the package and installs it.
    bool install() {
        writePackageFile();
        return installRun(packagePath(), state, host, options);
    }
    void existing(const std::string& relative, const std::string& content) const {
        const std::filesystem::path p(target(relative));
        std::filesystem::create_directories(p.parent_path());
        TempFolder::writeFile(p.string(), content);
    }
    std::string content(const std::string& relative) const { return TempFolder::read(target(relative)); }
    bool exists(const std::string& relative) const { return std::filesystem::exists(target(relative)); }

    TempFolder dir;
    InstallState state;
    ScriptedHost host;
    InstallOptions options;
    Package package;
};

} // namespace vantrim::testing
