/*
 * Joins the install folder, entry folder and file name with backslashes, dropping the folder
 * wherever meansInstallFolder accepts it.
 */
#include "engine/install/entry_target.h"

#include "formats/package.h"

namespace vantrim {

std::string entryTarget(const std::string& installFolder, const std::string& folder, const std::string& name) {
    if (meansInstallFolder(folder)) return installFolder + "\\" + name;
    return installFolder + "\\" + folder + "\\" + name;
}

} // namespace vantrim
