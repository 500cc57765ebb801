#pragma once
// What a package holds, as a table for people and as JSON for programs. Texts are shown as
// UTF-8, read from the package's Windows-1252 bytes.
#include <string>

#include "formats/package.h"

namespace vantrim::vtzpack {

std::string listingTable(const Package& package);
// {"ship", "folder", "program", "pacing", "shortcut",
//  "entries": [{"action", "folder", "name", "stamp", "size", "sha256"}], "removal": [...]}
std::string listingJson(const Package& package);

// A JSON string literal of a Windows-1252 text.
std::string jsonString(const std::string& text);

} // namespace vantrim::vtzpack
