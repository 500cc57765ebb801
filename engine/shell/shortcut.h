#pragma once
#include <string>

namespace vantrim {

// Writes the shell link linkPath (replacing one that exists) to targetPath with the arguments,
// the description and the target's folder (with its trailing backslash) as working folder.
// Needs COM initialised on the calling thread. Raises "<system text>, ClassID: {...}" when the
// shell link object cannot be created and "Interface not supported" when it lacks an
// interface; a link that the shell then fails to write is not reported.
void createShortcut(const std::string& linkPath, const std::string& targetPath,
                    const std::string& arguments, const std::string& description);

} // namespace vantrim
