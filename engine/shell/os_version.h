#pragma once

namespace vantrim {

// The operating system's major version number, or -1 when the system will not tell it.
int osMajorVersion();

} // namespace vantrim
