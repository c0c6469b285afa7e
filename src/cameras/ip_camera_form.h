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
  // Of an rtsp:// camera only: a second, smaller stream (an rtsp:// address or a path on the
  // camera's host). Kept in the camera's own settings section, not in its record.
  std::string subStream;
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
  // The picture path that worked at the last saved test; empty when none is known.
  const std::string& FoundPath() const { return workingPath_; }
  const std::string& Unknown() const { return unknown_; }

  // The unknown word, then the catalogue's manufacturers.
  std::vector<std::string> ManufacturerChoices() const;
  // The unknown word, then the models of the manufacturer (none for the unknown one).
  std::vector<std::string> ModelChoices(std::string_view manufacturer) const;

  IpCameraRecord GetRecord(const IpCameraFields& fields) const;
  // Takes a record: keeps its name and address list, and gives what the controls show.
  IpCameraFields LoadRecord(const IpCameraRecord& record);

  // Whether the address typed streams over RTSP; the port it uses when the port field is empty.
  bool Streams(const IpCameraFields& fields) const;
  int DefaultPort(const IpCameraFields& fields) const;

  // The address list for a test of what the controls hold: "?" + base address, the path that
  // worked before, then the catalogue's candidates for the manufacturer and model (picture paths
  // over HTTP; stream paths over RTSP, and only when the address names no path itself).
  std::string BuildAddressList(const IpCameraFields& fields);
  // After a test the user chose to save: the record to store, cut to the stored length. A test
  // that found a working path keeps only that path.
  IpCameraRecord RecordToSave(const IpCameraFields& fields, bool foundPath,
                              const std::string& foundText);
  // The sub-stream the catalogue documents beside the main stream in use (the path typed, else
  // the one a test found), for an rtsp:// camera whose sub-stream field is empty.
  std::string ProposedSubStream(const IpCameraFields& fields) const;
  // The sub-stream to store with the record: the one typed, else the proposal; none for a camera
  // that does not stream over RTSP.
  std::string SubStreamToSave(const IpCameraFields& fields) const;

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
