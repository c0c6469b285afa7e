// orvane_server: the local service with simulated cameras that the panel drives over the command
// session on 127.0.0.1.

#include <signal.h>

#include "base/settings.h"
#include "local_service.h"
#include "platform/private_file.h"
#include "platform/stop_signals.h"
#include "service_event_log.h"
#include "servicelink/service_port.h"

int main() {
  using namespace orvane;

  // Before any thread starts, so that every thread inherits the blocked stop signals.
  BlockStopSignals();
  signal(SIGPIPE, SIG_IGN);

  InitFolders();
  ServiceEventLog log(DataFolder() + "orvane_server.log");
  SetRefusalListener([&log](const std::string& text) { log.WriteRefusal(text); });
  log.SetDetail(ReadSetting(cfg::kLogType));
  log.Write("Service starting, version " + ProgramFileVersion());
  if (log.Detailed()) log.Write("Detailed log: one line per live picture");

  LocalService service(log);
  if (!service.Start(ServicePort())) return 1;
  RunUntilStopSignal([&service] { service.Serve(); }, [&service] { service.RequestStop(); });
  service.Stop();
  log.Write("Service stopped");
  return 0;
}
