#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/ip_camera_record.h"
#include "base/netcam_catalogue.h"

namespace orvane {

// The refresh choices of a network camera, in milliseconds, in the order offered.
inline constexpr std::array<int, 6> kRefreshChoicesMs{500, 1000, 2000, 5000, 10000, 30000};
inline constexpr int kDefaultRefreshChoice = 1;
// "0.5 second", "2 seconds": the value in seconds and the singular word up to one second.
std::string RefreshChoiceText(int ms, std::string_view second, std::string_view seconds);

// What the network camera window's controls hold.
struct IpCameraFields {
  std::string address;
  std::string port;
  std::string manufacturer;  // the unknown word for none
  std::string model;         // the unknown word for none
  bool authorization = false;
  std::string login;
  std::string password;
  int refreshMs = IpCameraRecord::kDefaultRefreshMs;  // 0 when no choice is selected
};

// The network camera window without its widgets: the record being edited, the address list, the
// choices the catalogue offers and the record that a test leads to.
class IpCameraForm {
 public:
  IpCameraForm(NetcamCatalogue catalogue, std::string unknownWord);

  void SetSlotTag(int slot);
  void SetNewCamera();
  bool NewCamera() const { return newCamera_; }
  const std::string& Tag() const { return tag_; }
  const std::string& Name() const { return name_; }
  // Tag and name as the window shows them.
  std::string Title() const { return tag_ + name_; }
  const std::string& AddressList() const { return addressList_; }
  const std::string& Unknown() const { return unknown_; }

  // The unknown word, then the catalogue's manufacturers.
  std::vector<std::string> ManufacturerChoices() const;
  // The unknown word, then the models of the manufacturer (none for the unknown one).
  std::vector<std::string> ModelChoices(std::string_view manufacturer) const;

  IpCameraRecord GetRecord(const IpCameraFields& fields) const;
  // Takes a record: keeps its name and address list, and gives what the controls show.
  IpCameraFields LoadRecord(const IpCameraRecord& record);

  // The address list for a test of what the controls hold: "?" + base address, the path that
  // worked before, then the catalogue's candidates for the manufacturer and model.
  std::string BuildAddressList(const IpCameraFields& fields);
  // After a test the user chose to save: the record to store, cut to the stored length. A test
  // that found a working path keeps only that path.
  IpCameraRecord RecordToSave(const IpCameraFields& fields, bool foundPath,
                              const std::string& foundText);

 private:
  std::string Known(const std::string& choice) const { return choice == unknown_ ? "" : choice; }
  std::string BaseAddress(const IpCameraFields& fields) const;

  NetcamCatalogue catalogue_;
  std::string unknown_;
  std::string tag_;
  std::string name_;
  std::string addressList_;
  std::string workingPath_;
  bool newCamera_ = false;
};

}  // namespace orvane
