/*
 * Cuts an open file at its position through the stream's Win32 handle, turning a refusal into an
 * Error.
 */
#include "engine/backup/file_end.h"

#include <windows.h>

#include "formats/error.h"
#include "formats/win32/system_error.h"

namespace vantrim {

void endFileHere(FileStream& file) {
    if (!SetEndOfFile(reinterpret_cast<HANDLE>(file.nativeHandle())))
        throw Error("Cannot set the end of file. " + win32::systemErrorText(GetLastError()));
}

} // namespace vantrim
