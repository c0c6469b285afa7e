#pragma once

struct AVFormatContext;

namespace orvane {

// FFmpeg writing into a file this program opened itself (see CreateNewFile in
// platform/private_file.h) instead of opening a path by name, which would follow a link that
// someone put at that name. Writes and seeks go to the descriptor: the Matroska and AVI writers
// go back to patch their headers.

// Gives `output` an I/O context writing to `fd`, which it owns from then on (closed by
// CloseFileOutput, or here when out of memory). False when out of memory.
bool AttachFileOutput(AVFormatContext* output, int fd);

// Writes what is buffered, frees the I/O context of `output` and closes its file. 0, or a negative
// FFmpeg error when a write, now or before, or the close failed. Does nothing without a context.
int CloseFileOutput(AVFormatContext* output);

}  // namespace orvane
