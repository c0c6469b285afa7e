#include "ip_camera_form.h"

#include <cstdio>

namespace orvane {

namespace {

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
  std::snprintf(value, sizeof value, "%g", ms / 1000.0);
  return std::string(value) + " " + std::string(ms > 1000 ? seconds : second);
}

IpCameraForm::IpCameraForm(NetcamCatalogue catalogue, std::string unknownWord)
    : catalogue_(std::move(catalogue)), unknown_(std::move(unknownWord)) {}

void IpCameraForm::SetSlotTag(int slot) {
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
  if (manufacturer.empty() || manufacturer == unknown_) return choices;
  for (std::string& model : catalogue_.Models(manufacturer)) choices.push_back(std::move(model));
  return choices;
}

IpCameraRecord IpCameraForm::GetRecord(const IpCameraFields& f) const {
  IpCameraRecord record;
  record.name = name_;
  record.addressList = addressList_;
  record.address = f.address;
  const std::string port = Trim(f.port);
  const std::string_view host =
      StartsWith(f.address, "http://") ? std::string_view(f.address).substr(7) : f.address;
  if (!port.empty() && host.find('/') == std::string_view::npos) record.address += ":" + port;
  record.authorization = f.authorization;
  record.login = f.login;
  record.password = f.password;
  record.manufacturer = Known(f.manufacturer);
  record.model = Known(f.model);
  record.refreshMs = f.refreshMs > 0 ? f.refreshMs : IpCameraRecord::kDefaultRefreshMs;
  return record;
}

IpCameraFields IpCameraForm::LoadRecord(const IpCameraRecord& record) {
  name_ = record.name;
  addressList_ = record.addressList;
  workingPath_ = WorkingPath(record.addressList);
  IpCameraFields f;
  const size_t colon = record.address.rfind(':');
  if (colon != std::string::npos && record.address.find('/', colon + 1) == std::string::npos) {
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

std::string IpCameraForm::BaseAddress(const IpCameraFields& fields) const {
  std::string base = GetRecord(fields).address;
  if (!StartsWith(base, "http://")) base = "http://" + base;
  return base;
}

std::string IpCameraForm::BuildAddressList(const IpCameraFields& fields) {
  std::string list = "?" + BaseAddress(fields);
  // The path that worked before is tried first, and only once.
  std::string remembered = WorkingPath(addressList_);
  if (remembered.empty()) remembered = workingPath_;
  if (!remembered.empty()) list += "^" + remembered;
  for (const std::string& path :
       catalogue_.CandidatePaths(Known(fields.manufacturer), Known(fields.model))) {
    if (path != remembered) list += "^" + path;
  }
  addressList_ = list;
  return list;
}

IpCameraRecord IpCameraForm::RecordToSave(const IpCameraFields& fields, bool foundPath,
                                          const std::string& foundText) {
  if (foundPath) {
    const std::string base = BaseAddress(fields);
    const std::string path = foundText == base ? std::string() : foundText;
    addressList_ = "?" + base + (path.empty() ? "" : "^" + path);
    workingPath_ = path;
  }
  IpCameraRecord record = GetRecord(fields);
  if (record.addressList.size() > IpCameraRecord::kMaxAddressList) {
    record.addressList.resize(IpCameraRecord::kMaxAddressList);
  }
  return record;
}

}  // namespace orvane
