#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/orvanectl_runner.h"

namespace orvane::test {

// Throw-away accounts of this computer for tests that run programs as other users: a group and
// users made with groupadd and useradd (system accounts, no home folder, no login), removed again
// with the object. Needs root; ready() says whether all were made.
class SystemAccounts {
 public:
  explicit SystemAccounts(std::string group) : group_(std::move(group)) {
    ready_ = geteuid() == 0 && Run({"groupadd", "--system", group_});
    if (ready_) made_.push_back("group " + group_);
  }
  ~SystemAccounts() {
    for (auto made = users_.rbegin(); made != users_.rend(); ++made) Run({"userdel", *made});
    if (!made_.empty()) Run({"groupdel", group_});
  }
  SystemAccounts(const SystemAccounts&) = delete;
  SystemAccounts& operator=(const SystemAccounts&) = delete;

  bool ready() const { return ready_; }
  const std::string& group() const { return group_; }
  gid_t groupId() const {
    const struct group* entry = getgrnam(group_.c_str());
    return entry ? entry->gr_gid : static_cast<gid_t>(-1);
  }

  // A user whose primary group is the shared group (`primary`), a member of it beside a primary
  // group of its own (`member`), or with no tie to it.
  enum class Tie { kPrimary, kMember, kNone };
  bool AddUser(const std::string& name, Tie tie) {
    std::vector<std::string> command{"useradd", "--system", "--no-create-home", "--shell",
                                     "/usr/sbin/nologin"};
    if (tie == Tie::kPrimary) command.insert(command.end(), {"--gid", group_});
    if (tie != Tie::kPrimary) command.push_back("--user-group");
    if (tie == Tie::kMember) command.insert(command.end(), {"--groups", group_});
    command.push_back(name);
    const bool made = Run(command);
    if (made) users_.push_back(name);
    ready_ = ready_ && made;
    return made;
  }

  static uid_t UserId(const std::string& name) {
    const passwd* entry = getpwnam(name.c_str());
    return entry ? entry->pw_uid : static_cast<uid_t>(-1);
  }

  // The command that runs `command` as `user` with the groups the group database gives it (as a
  // login would), through setpriv.
  static std::vector<std::string> As(const std::string& user, std::vector<std::string> command) {
    std::vector<std::string> as{"setpriv", "--reuid=" + user, "--regid=" + PrimaryGroup(user),
                                "--init-groups", "--"};
    as.insert(as.end(), command.begin(), command.end());
    return as;
  }

 private:
  static std::string PrimaryGroup(const std::string& user) {
    const passwd* entry = getpwnam(user.c_str());
    return entry ? std::to_string(entry->pw_gid) : user;
  }
  static bool Run(const std::vector<std::string>& command) {
    return RunCommand(command).exitCode == 0;
  }

  std::string group_;
  bool ready_ = false;
  std::vector<std::string> made_;
  std::vector<std::string> users_;
};

}  // namespace orvane::test
