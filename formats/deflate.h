#pragma once
// Whole-stream compression in the raw Deflate format (RFC 1951: no zlib or gzip wrapper, no
// length prefix, no checksum, 32 KiB window).
#include "formats/stream.h"

namespace vantrim {

// Decodes one compressed stream from the source's position and appends the decoded bytes at
// the destination's position. On return the source stands just after the stream's last byte;
// bytes after it stay unread. Malformed data raises an error naming the decoder's reason;
// bytes decoded before it have been written.
void inflateWholeStream(Stream& source, Stream& destination);

// Encodes every byte from the source's position to its end as one compressed stream at the
// destination's position. An empty source gives a valid stream of zero bytes.
void deflateWholeStream(Stream& source, Stream& destination);

} // namespace vantrim
