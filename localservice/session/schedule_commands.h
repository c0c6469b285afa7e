#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class ScheduleRunner;
class ServiceEventLog;

// The panel's schedule commands. "PI" adds, switches, replaces or deletes one item of
// [SchedulerItems] and has the runner apply the change at once; a command that is not valid (bad
// key or cameras, an unknown old key, a duplicate, too many items) changes nothing and is logged.
// "PH1" is answered with the keys of the running items.
class ScheduleCommands {
 public:
  ScheduleCommands(ScheduleRunner& runner, ServiceEventLog& log);

  // The reply text of a schedule command; nothing when the command is not one.
  std::optional<std::string> Handle(std::string_view command);

 private:
  // Empty when done, else why not.
  std::string ChangeItem(std::string_view body);

  ScheduleRunner& runner_;
  ServiceEventLog& log_;
};

}  // namespace orvane
