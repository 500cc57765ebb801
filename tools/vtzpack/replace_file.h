#pragma once
// Puts a finished file at a path, replacing what is there, in one step of the file system: a
// reader sees the old file or the new one, never a part of either.
#include <string>

namespace vantrim::vtzpack {

// Moves `from` over `to`. Throws Error naming `to` when the system refuses.
void moveFileOver(const std::string& from, const std::string& to);

} // namespace vantrim::vtzpack
