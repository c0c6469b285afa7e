/*
 * Converts network camera records to and from their '|'-separated text and reads them from the
 * [IpCameras] settings. It also maps camera names to record numbers. It takes apart the
 * '^'-separated address list, which holds a camera's base address and its candidate picture paths.
 */
#include "ip_camera_record.h"

#include <charconv>

#include "base/settings.h"

namespace orvane {

namespace {
constexpr std::string_view kNamePrefix = "Network camera";
}

std::string IpCameraRecordText(const IpCameraRecord& r) {
  std::string text;
  // The fields are written in the order ParseIpCameraRecord reads them back. The flag is written
  // as 1 or 0 and the refresh as a decimal number.
  for (const std::string& field :
       {r.addressList, r.address, r.name, std::string(r.authorization ? "1" : "0"), r.login,
        r.password, std::to_string(r.refreshMs), r.manufacturer, r.model}) {
    text += field;
    text += '|';
  }
  return text;
}

bool ParseIpCameraRecord(std::string_view text, IpCameraRecord& record) {
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    const size_t bar = text.find('|');
    fields.push_back(text.substr(0, bar));
    // The loop stops once a tenth field appears, so longer texts fail the count below. A trailing
    // '|' leaves an empty rest that ends the loop, so "a|b|c|1|d|e|500|f|g|" gives nine fields.
    if (bar == std::string_view::npos || fields.size() > 9) break;
    text.remove_prefix(bar + 1);
  }
  if (fields.size() != 9) return false;
  int refresh = 0;
  const std::string_view r = fields[6];
  const auto [end, ec] = std::from_chars(r.data(), r.data() + r.size(), refresh);
  // The whole field must be digits within 100..3,600,000. For example, "50", "2s" and "" each give
  // 1000.
  if (r.empty() || ec != std::errc() || end != r.data() + r.size() || refresh < 100 ||
      refresh > 3'600'000) {
    refresh = IpCameraRecord::kDefaultRefreshMs;
  }
  record = IpCameraRecord{std::string(fields[0]),
                          std::string(fields[1]),
                          std::string(fields[2]),
                          fields[3] == "1",
                          std::string(fields[4]),
                          std::string(fields[5]),
                          refresh,
                          std::string(fields[7]),
                          std::string(fields[8])};
  return true;
}

bool IsNetworkCameraName(std::string_view name) {
  // A name only needs to begin with the prefix; whatever follows it is not checked.
  return name.substr(0, kNamePrefix.size()) == kNamePrefix;
}

std::string NetworkCameraName(int number) {
  return cfg::IpCameraKey(number);
}

int NetworkCameraNumber(std::string_view name) {
  const size_t hash = name.find('#');
  if (hash == std::string_view::npos) return -1;
  int number = -1;
  const std::string_view digits = name.substr(hash + 1);
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // For example, "Network camera #12" gives 12, while "#0", "#12a" and "#" each give -1.
  if (ec != std::errc() || end != digits.data() + digits.size() || number < 1) return -1;
  return number;
}

bool ReadIpCameraRecord(const std::string& name, IpCameraRecord& record) {
  const std::string stored = ReadSetting(cfg::kIpCameras, name, "");
  if (stored.empty()) return false;
  ParseIpCameraRecord(DecodeStoredSecret(stored), record);
  return true;
}

IpCameraAddresses ParseAddressList(std::string_view list) {
  IpCameraAddresses addresses;
  if (!list.empty() && list.front() == '?') list.remove_prefix(1);
  size_t caret = list.find('^');
  addresses.base = std::string(list.substr(0, caret));
  while (caret != std::string_view::npos) {
    list.remove_prefix(caret + 1);
    caret = list.find('^');
    const std::string_view path = list.substr(0, caret);
    if (!path.empty()) addresses.paths.emplace_back(path);
  }
  return addresses;
}

std::string WorkingPath(std::string_view list) {
  const size_t caret = list.find('^');
  // For example, "?cam^snap.jpg" gives "snap.jpg". A list with no caret, or with a second one,
  // gives empty.
  if (caret == std::string_view::npos || list.find('^', caret + 1) != std::string_view::npos) {
    return {};
  }
  return std::string(list.substr(caret + 1));
}

}  // namespace orvane
