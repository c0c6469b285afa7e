#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// Writer of the picture stream: records of a 16-bit little-endian length (kind byte + data, at most
// 32767), a kind byte and the data.
constexpr size_t kMaxRecordLength = 32767;
constexpr uint8_t kRecordHeader = 1;
constexpr uint8_t kRecordTile = 2;
constexpr uint8_t kRecordMotion = 0xFF;
constexpr uint8_t kRecordFrame = 0;  // a played frame's time or index, by its sub-kind
constexpr uint8_t kFrameIndexSubKind = 4;
constexpr uint8_t kFrameTimeSubKind = 0;
// The largest scan data one tile record can carry: the length counts the kind byte and the four
// 16-bit position and size fields.
constexpr size_t kMaxTileScan = kMaxRecordLength - 9;

// Motion of the four preview slots: bit i of flags is set when the camera of slot i + 1 saw motion
// above its threshold; levels are 0..100 per slot, 255 for a slot without a camera.
struct MotionRecord {
  uint8_t flags = 0;
  std::array<uint8_t, 4> levels{};
};

// Each Append returns false (and appends nothing) when the data does not fit one record.
bool AppendHeaderRecord(std::string& stream, std::string_view jpegHeader);
bool AppendTileRecord(std::string& stream, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                      std::string_view scan);
void AppendMotionRecord(std::string& stream, const MotionRecord& motion);

// The capture time of a played frame in local time (year, month, day, hour, minute, second and
// milliseconds), and its index in the recording.
struct FrameTimestamp;
void AppendFrameTimeRecord(std::string& stream, const FrameTimestamp& time);
void AppendFrameIndexRecord(std::string& stream, uint32_t index);

// The 8-byte motion record on its own, as the reply to a motion poll carries it.
std::string MotionRecordBytes(const MotionRecord& motion);

}  // namespace orvane
