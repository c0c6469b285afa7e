/*
 * Turns a network camera record into the window's field values and back, and builds the address
 * list a test tries. LoadRecord keeps the record's name, address list and working path, which
 * GetRecord, BuildAddressList and RecordToSave then reuse, so a record must be loaded before they
 * run on an existing camera. The address list has the form "?" + base address, then "^" + each
 * path to try. BuildAddressList stores the list it makes, and RecordToSave cuts it down to the
 * path a test found.
 */
#include "ip_camera_form.h"

#include <cstdio>

#include "cameras/camera_address.h"

namespace orvane {

namespace {

// Strips spaces and tabs only; text made only of them gives an empty string.
std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string RefreshChoiceText(int ms, std::string_view second, std::string_view seconds) {
  char value[32];
  // With %g, 500 gives "0.5 second", 1000 gives "1 second" and 2000 gives "2 seconds"; the plural
  // starts above 1000.
  std::snprintf(value, sizeof value, "%g", ms / 1000.0);
  return std::string(value) + " " + std::string(ms > 1000 ? seconds : second);
}

IpCameraForm::IpCameraForm(NetcamCatalogue catalogue, std::string unknownWord)
    : catalogue_(std::move(catalogue)), unknown_(std::move(unknownWord)) {}

void IpCameraForm::SetSlotTag(int slot) {
  // Slot 3 gives "[3]  "; a negative slot clears the tag.
  tag_ = slot < 0 ? std::string() : "[" + std::to_string(slot) + "]  ";
}

void IpCameraForm::SetNewCamera() {
  tag_.clear();
  newCamera_ = true;
}

std::vector<std::string> IpCameraForm::ManufacturerChoices() const {
  std::vector<std::string> choices{unknown_};
  for (std::string& maker : catalogue_.Manufacturers()) choices.push_back(std::move(maker));
  return choices;
}

std::vector<std::string> IpCameraForm::ModelChoices(std::string_view manufacturer) const {
  std::vector<std::string> choices{unknown_};
  // An empty or unknown maker offers only the unknown word.
  if (manufacturer.empty() || manufacturer == unknown_) return choices;
  for (std::string& model : catalogue_.Models(manufacturer)) choices.push_back(std::move(model));
  return choices;
}

IpCameraRecord IpCameraForm::GetRecord(const IpCameraFields& f) const {
  IpCameraRecord record;
  record.name = name_;
  record.addressList = addressList_;
  record.address = Trim(f.address);
  const std::string port = Trim(f.port);
  if (IsRtspCameraAddress(record.address)) {
    // The port goes after the host, also when a path follows.
    record.address = RtspAddressWithPort(record.address, port);
  } else {
    const std::string_view host = StartsWith(record.address, "http://")
                                      ? std::string_view(record.address).substr(7)
                                      : std::string_view(record.address);
    if (!port.empty() && host.find('/') == std::string_view::npos) record.address += ":" + port;
  }
  record.authorization = f.authorization;
  record.login = f.login;
  record.password = f.password;
  record.manufacturer = Known(f.manufacturer);
  record.model = Known(f.model);
  // A refresh of 0 (no choice selected) or less stores the default.
  record.refreshMs = f.refreshMs > 0 ? f.refreshMs : IpCameraRecord::kDefaultRefreshMs;
  return record;
}

IpCameraFields IpCameraForm::LoadRecord(const IpCameraRecord& record) {
  name_ = record.name;
  addressList_ = record.addressList;
  workingPath_ = WorkingPath(record.addressList);
  IpCameraFields f;
  const size_t colon = record.address.rfind(':');
  if (const CameraAddress rtsp = ParseCameraAddress(record.address);
      rtsp.kind != CameraScheme::kHttp) {
    // The port field shows the port of an address without a path; the login's ':' is no port.
    const bool split = rtsp.hasPort && rtsp.path.empty();
    f.address = split ? rtsp.WithoutPort() : record.address;
    if (split) f.port = rtsp.port;
  } else if (colon != std::string::npos &&
             record.address.find('/', colon + 1) == std::string::npos) {
    f.address = record.address.substr(0, colon);
    f.port = record.address.substr(colon + 1);
  } else {
    f.address = record.address;
  }
  f.manufacturer = record.manufacturer.empty() ? unknown_ : record.manufacturer;
  f.model = record.model.empty() ? unknown_ : record.model;
  f.authorization = record.authorization;
  f.login = record.login;
  f.password = record.password;
  f.refreshMs = record.refreshMs;
  return f;
}

bool IpCameraForm::Streams(const IpCameraFields& fields) const {
  return IsRtspCameraAddress(Trim(fields.address));
}

int IpCameraForm::DefaultPort(const IpCameraFields& fields) const {
  return DefaultCameraPort(ParseCameraAddress(Trim(fields.address)).kind);
}

std::string IpCameraForm::BaseAddress(const IpCameraFields& fields) const {
  std::string base = GetRecord(fields).address;
  const CameraAddress address = ParseCameraAddress(base);
  if (address.kind != CameraScheme::kHttp) {
    // A stream address gets its scheme's default port.
    return RtspAddressWithPort(base, std::to_string(DefaultCameraPort(address.kind)));
  }
  if (!StartsWith(base, "http://")) base = "http://" + base;
  return base;
}

std::string IpCameraForm::BuildAddressList(const IpCameraFields& fields) {
  const std::string base = BaseAddress(fields);
  std::string list = "?" + base;
  const CameraAddress address = ParseCameraAddress(base);
  const bool rtsp = address.kind != CameraScheme::kHttp;
  // The service joins each path to the base address: a stream address that names its path
  // already is tried as it is.
  if (rtsp && address.path.find_first_not_of('/') != std::string::npos) {
    addressList_ = list;
    return list;
  }
  // The path that worked before is tried first, and only once.
  std::string remembered = WorkingPath(addressList_);
  // Falls back to the path from LoadRecord when the current list names none.
  if (remembered.empty()) remembered = workingPath_;
  if (!remembered.empty()) list += "^" + remembered;
  const std::string maker = Known(fields.manufacturer);
  const std::string model = Known(fields.model);
  for (const std::string& path : rtsp ? catalogue_.RtspCandidatePaths(maker, model)
                                      : catalogue_.CandidatePaths(maker, model)) {
    // With remembered "img.jpg" and candidates "a" and "img.jpg", the list becomes
    // "?base^img.jpg^a".
    if (path != remembered) list += "^" + path;
  }
  addressList_ = list;
  return list;
}

IpCameraRecord IpCameraForm::RecordToSave(const IpCameraFields& fields, bool foundPath,
                                          const std::string& foundText) {
  if (foundPath) {
    const std::string base = BaseAddress(fields);
    // The path is the first line; a stream camera's test names the stream on the next.
    const std::string found = foundText.substr(0, foundText.find('\n'));
    // A test that found the base address itself leaves no path, so the list is "?base" alone.
    const std::string path = found == base ? std::string() : found;
    addressList_ = "?" + base + (path.empty() ? "" : "^" + path);
    workingPath_ = path;
  }
  IpCameraRecord record = GetRecord(fields);
  // GetRecord copies the list just set; anything past kMaxAddressList characters is cut off.
  if (record.addressList.size() > IpCameraRecord::kMaxAddressList) {
    record.addressList.resize(IpCameraRecord::kMaxAddressList);
  }
  return record;
}

std::string IpCameraForm::ProposedSubStream(const IpCameraFields& fields) const {
  if (!Streams(fields)) return {};
  // The path typed, else the one the address list names (found by a test, or the only candidate).
  std::string main = ParseCameraAddress(Trim(fields.address)).path;
  // Leading slashes are dropped, so "/" alone counts as no path typed.
  main.erase(0, main.find_first_not_of('/'));
  if (main.empty()) main = WorkingPath(addressList_);
  if (main.empty()) return {};
  return catalogue_.RtspSubPath(Known(fields.manufacturer), Known(fields.model), main);
}

std::string IpCameraForm::SubStreamToSave(const IpCameraFields& fields) const {
  if (!Streams(fields)) return {};
  const std::string typed = Trim(fields.subStream);
  // A typed sub-stream always wins over the catalogue's proposal.
  return typed.empty() ? ProposedSubStream(fields) : typed;
}

}  // namespace orvane
