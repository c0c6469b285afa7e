/*
 * Gives an FFmpeg output context an I/O layer that writes and seeks on a descriptor the caller
 * already opened, and tears that layer down again. AttachFileOutput allocates the buffer and
 * context and stores the descriptor in the context's opaque pointer, from which WritePacket and
 * Seek recover it through FdOf. CloseFileOutput ends the sequence: it flushes, collects any write
 * error, closes the descriptor and frees both allocations.
 */
#include "media/file_output.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace orvane {

namespace {

constexpr int kBufferBytes = 64 << 10;

int FdOf(void* opaque) {
  return static_cast<int>(reinterpret_cast<intptr_t>(opaque));
}

// Loops until the whole packet is out, retrying after EINTR; a write of zero bytes counts as EIO
// so the loop cannot spin forever.
int WritePacket(void* opaque, uint8_t* data, int size) {
  int done = 0;
  while (done < size) {
    const ssize_t n = write(FdOf(opaque), data + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
    done += static_cast<int>(n);
  }
  return size;
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
  // AVSEEK_SIZE asks for the file's size instead of a move, answered from fstat.
  if (whence & AVSEEK_SIZE) {
    struct stat st {};
    return fstat(FdOf(opaque), &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is an FFmpeg hint that lseek does not know, so it is masked off before the call.
  const off_t at = lseek(FdOf(opaque), static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

}  // namespace

bool AttachFileOutput(AVFormatContext* output, int fd) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  AVIOContext* io =
      buffer ? avio_alloc_context(buffer, kBufferBytes, 1, reinterpret_cast<void*>(intptr_t{fd}),
                                  nullptr, WritePacket, Seek)
             : nullptr;
  // The descriptor is closed here too, since ownership passed in with the call.
  if (!io) {
    av_free(buffer);
    close(fd);
    return false;
  }
  output->pb = io;
  return true;
}

int CloseFileOutput(AVFormatContext* output) {
  AVIOContext*& io = output->pb;
  if (!io) return 0;
  avio_flush(io);
  int result = io->error;
  // A close error is reported only when no write error came first.
  if (close(FdOf(io->opaque)) != 0 && result >= 0) result = AVERROR(errno);
  av_freep(&io->buffer);
  avio_context_free(&io);
  return result;
}

}  // namespace orvane
