/*
 * Sets up and tears down each scenario's surroundings. The constructor starts COM on the test
 * thread, removes what an earlier run may have left (the desktop link, the backup archive and, for
 * an install folder given from outside, that folder) and calls placeSetup on the shipped folder.
 * The destructor removes the same things and ends COM. package rebuilds the product folder before
 * packing it, and linesOf splits a saved log at CR LF.
 */
#include "e2e/scenario.h"

#include <objbase.h>

#include <filesystem>
#include <fstream>

#include "e2e/driver/driver_error.h"
#include "e2e/fixtures/user_places.h"
#include "formats/stamp.h"

namespace vantrim::e2e {
namespace {

// Errors are collected and dropped, so a link, archive or folder that is already gone is not a
// failure; the destructor passes false, so the install folder is always removed at the end.
void removeLeftovers(const std::string& installFolder, const std::string& link, bool installFolderIsOurs) {
    std::error_code ignored;
    std::filesystem::remove(link, ignored);
    if (const auto archive = backupArchiveOf(installFolder)) std::filesystem::remove(*archive, ignored);
    if (!installFolderIsOurs) std::filesystem::remove_all(installFolder, ignored);
}

// Cuts at the last dot: "Vantrim drag.exe" gives "Vantrim drag"; a name without a dot stays whole,
// since substr(0, npos) keeps it all.
std::string shortcutBase(const std::string& shortcut) { return shortcut.substr(0, shortcut.find_last_of('.')); }

} // namespace

void PrintTo(const FileState& file, std::ostream* out) {
    const StampFields f = splitStamp(file.stamp);
    *out << file.path << " " << quoted(file.content) << " " << f.year << "-" << f.month << "-" << f.day << " " << f.hour
         << ":" << f.minute << ":" << f.second;
}

Scenario::Scenario(std::string folder, std::string shortcutName)
    : installFolder(folder.empty() ? work_ / "Vantrim" : folder), shortcut(std::move(shortcutName)) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);   // the shortcut is read through COM
    removeLeftovers(installFolder, desktopLink(), folder.empty());
    placeSetup(shipped());
}

Scenario::~Scenario() {
    removeLeftovers(installFolder, desktopLink(), false);
    CoUninitialize();
}

std::string Scenario::settings(const std::string& folder, int pacing, const std::string& more) const {
    return "ship     = MV Nordlys\n"
           "folder   = " + folder + "\n"
           "program  = bin\\Vantrim.exe\n"
           "shortcut = " + shortcut + "\n"
           "pacing   = " + std::to_string(pacing) + "\n"
           "source   = product\n" + more;
}

void Scenario::package(const std::string& manifest, const std::vector<FileState>& product, const std::string& options) {
    // Clears the product folder first, so files from an earlier package call in the same scenario
    // are not packed again.
    std::filesystem::remove_all(work_ / "product");
    writeFiles(work_ / "product", product);
    buildPackage(work_ / "vantrim.manifest", manifest, packagePath(), options);
}

std::string Scenario::desktopLink() const { return desktopFolder() + "\\" + shortcutBase(shortcut) + ".lnk"; }

// "a\r\nb\r\n" gives {"a", "b"}; an empty or missing file gives no lines.
std::vector<std::string> Scenario::linesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) throw DriverError("The last line of " + path + " does not end with CR LF");
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace vantrim::e2e
