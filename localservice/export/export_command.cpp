/*
 * Turns the text of an export command into an ExportRequest and checks it. The text after "PY " is
 * split at '|' into name=value fields, each known field fills one part of the request, and a later
 * field of the same name overwrites an earlier one. Only after all fields are read are the camera,
 * codec, target path and recording keys checked, in that order, so the first failing check gives
 * the reason.
 */
#include "export/export_command.h"

#include <charconv>

#include "recording/recording_names.h"

namespace orvane {

namespace {

constexpr size_t kMaxLabel = 30;
// The cap on recording keys is 1440. The reading loop stops once it holds one more than this, so
// the final check can refuse a list that is too long without storing all of it.
constexpr size_t kMaxKeys = 24 * 60;

// Accepts only decimal digits that fill the whole text: "", "+5", " 7" and "12a" all fail, as does
// a number above max or one too large for uint64_t.
bool ParseUnsigned(std::string_view text, uint64_t max, uint64_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && value <= max;
}

// Keeps the first 30 bytes and turns each control byte (below 0x20, and DEL) into a blank, so a
// label is one line of bounded length.
std::string Label(std::string_view text) {
  std::string label(text.substr(0, kMaxLabel));
  for (char& c : label) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return label;
}

}  // namespace

bool ParseExportCommand(std::string_view command, ExportRequest& request, std::string& error) {
  constexpr std::string_view kPrefix = "PY ";
  if (!command.starts_with(kPrefix)) {
    error = "not an export command";
    return false;
  }
  request = ExportRequest{};
  bool haveCamera = false;
  bool haveCodec = false;
  std::string_view rest = command.substr(kPrefix.size());
  while (!rest.empty()) {
    const size_t bar = rest.find('|');
    const std::string_view field = rest.substr(0, bar);
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    const size_t equals = field.find('=');
    // A field with no '=' is skipped like an unknown one.
    if (equals == std::string_view::npos) continue;
    const std::string_view name = field.substr(0, equals);
    std::string_view value = field.substr(equals + 1);
    uint64_t number = 0;
    if (name == "camera") {
      // haveCamera follows the last camera field, so a bad later value undoes a good earlier one.
      haveCamera = ParseUnsigned(value, 4, number);
      request.camera = static_cast<int>(number);
    } else if (name == "codecFCC") {
      haveCodec = ParseUnsigned(value, UINT32_MAX, number);
      request.codecFourCC = static_cast<uint32_t>(number);
    } else if (name == "asRecorded") {
      request.asRecorded = value == "1";
    } else if (name == "window") {
      if (ParseUnsigned(value, UINT64_MAX, number)) request.window = number;
    } else if (name == "filename") {
      request.fileName = std::string(value);
    } else if (name == "records") {
      request.recordKeys.clear();
      while (!value.empty() && request.recordKeys.size() <= kMaxKeys) {
        const size_t semicolon = value.find(';');
        request.recordKeys.emplace_back(value.substr(0, semicolon));
        value =
            semicolon == std::string_view::npos ? std::string_view() : value.substr(semicolon + 1);
      }
    } else if (name == "hour") {
      request.wholeHour = value == "1";
    } else if (name == "textRecording") {
      request.textRecording = Label(value);
    } else if (name == "textStartedAt") {
      request.textStartedAt = Label(value);
    } else if (name == "textDuration") {
      request.textDuration = Label(value);
    }
  }
  if (!haveCamera) {
    error = "the camera must be 0 to 4";
  } else if (!haveCodec) {
    error = "the codec is not a FourCC number";
  } else if (request.fileName.empty() || request.fileName[0] != '/' ||
             request.fileName.find('\0') != std::string::npos) {
    error = "the target file must be a full path";
  } else if (request.recordKeys.empty() || request.recordKeys.size() > kMaxKeys) {
    error = "no recordings are named";
  } else {
    for (const std::string& key : request.recordKeys) {
      // Every key must parse as a recording key, and the message shows at most its first 20
      // characters.
      if (!ParseRecordingKey(key)) {
        error = "the recording reference " + key.substr(0, 20) + " is not valid";
        return false;
      }
    }
    return true;
  }
  return false;
}

}  // namespace orvane
