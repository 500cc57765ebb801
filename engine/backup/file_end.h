#pragma once
#include "formats/file_stream.h"

namespace vantrim {

// Makes the file end at its position, dropping every byte after it. Raises "Cannot set the end
// of file. <system text>" when the system refuses.
void endFileHere(FileStream& file);

} // namespace vantrim
