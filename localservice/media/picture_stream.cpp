/*
 * Writes picture stream records. Every record goes through AppendRecord, which writes a 16-bit
 * little-endian length that counts the kind byte, then the kind, an optional prefix and the data.
 * Tile records carry their position and size as the prefix. Frame records start with a sub-kind
 * byte that selects a time or an index.
 */
#include "media/picture_stream.h"

#include "servicelink/playback_state.h"

namespace orvane {

namespace {

// Low byte first.
void AppendUint16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

bool AppendRecord(std::string& stream, uint8_t kind, std::string_view prefix,
                  std::string_view data) {
  const size_t length = 1 + prefix.size() + data.size();
  // Checked before anything is written, so a refused record leaves the stream unchanged.
  if (length > kMaxRecordLength) return false;
  AppendUint16(stream, static_cast<uint16_t>(length));
  stream.push_back(static_cast<char>(kind));
  stream.append(prefix);
  stream.append(data);
  return true;
}

}  // namespace

bool AppendHeaderRecord(std::string& stream, std::string_view jpegHeader) {
  return AppendRecord(stream, kRecordHeader, {}, jpegHeader);
}

bool AppendTileRecord(std::string& stream, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                      std::string_view scan) {
  std::string position;
  AppendUint16(position, x);
  AppendUint16(position, y);
  AppendUint16(position, width);
  AppendUint16(position, height);
  // The 8-byte prefix and the kind byte take 9 of the length, so kMaxTileScan is the largest scan
  // that fits.
  return AppendRecord(stream, kRecordTile, position, scan);
}

void AppendMotionRecord(std::string& stream, const MotionRecord& motion) {
  // The data is five bytes, so with the length and the kind byte the record is 8 bytes.
  const char data[5] = {static_cast<char>(motion.flags), static_cast<char>(motion.levels[0]),
                        static_cast<char>(motion.levels[1]), static_cast<char>(motion.levels[2]),
                        static_cast<char>(motion.levels[3])};
  AppendRecord(stream, kRecordMotion, {}, std::string_view(data, sizeof data));
}

void AppendFrameTimeRecord(std::string& stream, const FrameTimestamp& time) {
  std::string data(1, static_cast<char>(kFrameTimeSubKind));
  AppendUint16(data, static_cast<uint16_t>(time.year));
  // The year takes two bytes and these fields one each, so with the sub-kind the data is 10 bytes.
  for (const int field : {time.month, time.day, time.hour, time.minute, time.second}) {
    data.push_back(static_cast<char>(field));
  }
  AppendUint16(data, static_cast<uint16_t>(time.millisecond));
  AppendRecord(stream, kRecordFrame, {}, data);
}

void AppendFrameIndexRecord(std::string& stream, uint32_t index) {
  std::string data(1, static_cast<char>(kFrameIndexSubKind));
  // The low half goes first, so index 70000 is written as 4464 and then 1.
  AppendUint16(data, static_cast<uint16_t>(index & 0xFFFF));
  AppendUint16(data, static_cast<uint16_t>(index >> 16));
  AppendRecord(stream, kRecordFrame, {}, data);
}

std::string MotionRecordBytes(const MotionRecord& motion) {
  std::string out;
  AppendMotionRecord(out, motion);
  return out;
}

}  // namespace orvane
