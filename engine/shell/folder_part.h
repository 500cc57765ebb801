#pragma once
#include <string>

namespace vantrim {

// Everything up to and including the last "\" or ":" of the path; empty when it has neither.
std::string folderPart(const std::string& path);

} // namespace vantrim
