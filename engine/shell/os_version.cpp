#include "engine/shell/os_version.h"

#include <windows.h>

namespace vantrim {
namespace {

// The system tells the layout it may fill by the size the caller declares.
static_assert(sizeof(OSVERSIONINFOEXA) == 156);
static_assert(sizeof(OSVERSIONINFOA) == 148);

template <typename Record>
bool queryVersion(Record& record) {
    record = Record{};
    record.dwOSVersionInfoSize = sizeof record;
    return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&record)) != 0;
}

} // namespace

int osMajorVersion() {
    OSVERSIONINFOEXA extended;
    if (queryVersion(extended)) return static_cast<int>(extended.dwMajorVersion);
    OSVERSIONINFOA basic;
    if (queryVersion(basic)) return static_cast<int>(basic.dwMajorVersion);
    return -1;
}

} // namespace vantrim
