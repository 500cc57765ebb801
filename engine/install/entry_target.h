#pragma once
// Where an entry's file goes: the install folder + "\" + entry folder + "\" + file name, or the
// install folder + "\" + file name when the entry folder is empty or names the install folder
// itself ("basefolder" or "basepath" in any letter case). The texts are joined as they are.
#include <string>

namespace vantrim {

std::string entryTarget(const std::string& installFolder, const std::string& folder, const std::string& name);

} // namespace vantrim
