#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// One desktop of an online account (the web service calls it a server).
struct rdServerInfo {
  std::string serverId;
  std::string userUniqueId;
  std::string serverName;
  std::string serverDescription;
  int32_t computerNumber = -1;
  std::string productId;
  std::string serverSignature;
  bool activated = false;

  void Reset() { *this = rdServerInfo{}; }
};

// The desktops of an account, in the order the service listed them.
class TServerList {
 public:
  void Add(const rdServerInfo& server) { servers_.push_back(server); }
  size_t Count() const { return servers_.size(); }
  bool Empty() const { return servers_.empty(); }
  const rdServerInfo& At(size_t index) const { return servers_.at(index); }
  void Clear() { servers_.clear(); }

  // First desktop whose id equals serverId byte for byte; null when none. Valid until the list
  // changes.
  const rdServerInfo* FindServer(const std::string& serverId) const;
  // Overwrites the desktop with the same id in place, or appends a copy.
  void MergeServer(const rdServerInfo& server);

  auto begin() const { return servers_.begin(); }
  auto end() const { return servers_.end(); }

 private:
  std::vector<rdServerInfo> servers_;
};

struct TAccountInfo {
  std::string userUniqueId;
  std::string userName;
  int64_t creationDate = 0;
  bool activated = false;
  bool emailConfirmed = false;
  std::string country;
  TServerList servers;

  void Clear() { *this = TAccountInfo{}; }
};

// What the dialogs do with a system message, by its code.
enum SystemMessageCode : int32_t {
  kSystemMessageInfo = 0,
  kSystemMessageWrite2Log = 1,
  kSystemMessageShow = 2,
  kSystemMessageNone = 3,
};

struct rdSystemMessage {
  int32_t code = kSystemMessageNone;
  int32_t returnStatus = 0;
  std::string message;
  int32_t messageNumber = -1;

  void Reset() { *this = rdSystemMessage{}; }
};

struct rdErrorMessage {
  std::string errorTitle;
  std::string errorText;

  void Reset() { *this = rdErrorMessage{}; }
};

}  // namespace orvane
