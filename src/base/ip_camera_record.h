#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One network camera as the panel describes it to the service. Stored whole, under the stored
// secret encoding, as the value of the key named like the record in [IpCameras].
struct IpCameraRecord {
  static constexpr int kDefaultRefreshMs = 1000;
  static constexpr size_t kMaxAddressList = 1024;

  // "?" + base address, then "^" + one candidate picture path each.
  std::string addressList;
  std::string address;  // as typed, with ":" + port when a port was given
  std::string name;     // "Network camera #" + record number
  bool authorization = false;
  std::string login;
  std::string password;
  int refreshMs = kDefaultRefreshMs;
  std::string manufacturer;  // empty: unknown
  std::string model;         // empty: unknown
};

// The nine fields, each followed by '|'.
std::string IpCameraRecordText(const IpCameraRecord& record);
// Takes the text only when it holds exactly nine fields; `record` is left as it was otherwise. A
// refresh field that is no number of milliseconds from 100 to one hour reads as one second.
bool ParseIpCameraRecord(std::string_view text, IpCameraRecord& record);

bool IsNetworkCameraName(std::string_view name);
std::string NetworkCameraName(int number);
// The record number of a network camera name (after its '#'), or -1.
int NetworkCameraNumber(std::string_view name);

// Reads [IpCameras] `name`. True when the key held a value; the record is filled only when that
// value decodes into nine fields.
bool ReadIpCameraRecord(const std::string& name, IpCameraRecord& record);

// The address list taken apart: the base address and the candidate paths in order.
struct IpCameraAddresses {
  std::string base;
  std::vector<std::string> paths;
};
IpCameraAddresses ParseAddressList(std::string_view addressList);
// The path that worked at the last test: the text after the only '^', empty when there is none or
// more than one.
std::string WorkingPath(std::string_view addressList);

}  // namespace orvane
