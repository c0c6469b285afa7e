#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// One desktop of an online account (the web service calls it a server).
struct DesktopInfo {
  std::string desktopId;
  std::string userUniqueId;
  std::string desktopName;
  std::string desktopDescription;
  int32_t computerNumber = -1;
  std::string productId;
  std::string desktopSignature;
  bool activated = false;

  void Reset() { *this = DesktopInfo{}; }
};

// The desktops of an account, in the order the service listed them.
class DesktopList {
 public:
  void Add(const DesktopInfo& desktop) { desktops_.push_back(desktop); }
  size_t Count() const { return desktops_.size(); }
  bool Empty() const { return desktops_.empty(); }
  const DesktopInfo& At(size_t index) const { return desktops_.at(index); }
  void Clear() { desktops_.clear(); }

  // First desktop whose id equals serverId byte for byte; null when none. Valid until the list
  // changes.
  const DesktopInfo* FindDesktop(const std::string& desktopId) const;
  // Overwrites the desktop with the same id in place, or appends a copy.
  void MergeDesktop(const DesktopInfo& desktop);

  auto begin() const { return desktops_.begin(); }
  auto end() const { return desktops_.end(); }

 private:
  std::vector<DesktopInfo> desktops_;
};

struct AccountInfo {
  std::string userUniqueId;
  std::string userName;
  int64_t creationDate = 0;
  bool activated = false;
  bool emailConfirmed = false;
  std::string country;
  DesktopList desktops;

  void Clear() { *this = AccountInfo{}; }
};

// What the dialogs do with a system message, by its code.
enum SystemMessageCode : int32_t {
  kSystemMessageInfo = 0,
  kSystemMessageWrite2Log = 1,
  kSystemMessageShow = 2,
  kSystemMessageNone = 3,
};

struct SystemMessage {
  int32_t code = kSystemMessageNone;
  int32_t returnStatus = 0;
  std::string message;
  int32_t messageNumber = -1;

  void Reset() { *this = SystemMessage{}; }
};

struct ErrorMessage {
  std::string errorTitle;
  std::string errorText;

  void Reset() { *this = ErrorMessage{}; }
};

}  // namespace orvane
