#include <gtest/gtest.h>
#include <windows.h>

#include "engine/shell/os_version.h"

namespace vantrim {
namespace {

// GetVersion reports the same major number through another call.
TEST(OsVersion, IsTheSystemsMajorVersion) {
    const int major = osMajorVersion();
    EXPECT_EQ(major, static_cast<int>(LOBYTE(LOWORD(GetVersion()))));
    EXPECT_GE(major, 5);
}

} // namespace
} // namespace vantrim
