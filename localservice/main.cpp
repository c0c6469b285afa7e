// orvane_server: the local service with simulated cameras that the panel drives over the command
// session on 127.0.0.1.
//
//   orvane_server            started by a desktop user's panel, for that user
//   orvane_server --system   started by the system at boot (orvane-server.service), for every
//                            member of the data folder's group; ends with kRestartStatus when a
//                            panel asks it to restart, and the system starts it again

#include <signal.h>

#include <cstdio>
#include <cstring>

#include "base/settings.h"
#include "local_service.h"
#include "platform/private_file.h"
#include "platform/stop_signals.h"
#include "service_event_log.h"
#include "servicelink/service_port.h"

namespace {

// The exit status of a restart on request (EX_TEMPFAIL): not a failure, and one the unit restarts
// on.
constexpr int kRestartStatus = 75;

}  // namespace

int main(int argc, char** argv) {
  using namespace orvane;

  bool systemService = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--system") == 0) {
      systemService = true;
    } else {
      std::fprintf(stderr, "orvane_server: unknown argument %s (only --system is known)\n",
                   argv[i]);
      return 2;
    }
  }

  // Before any thread starts, so that every thread inherits the blocked stop signals.
  BlockStopSignals();
  signal(SIGPIPE, SIG_IGN);

  InitFolders();
  ServiceEventLog log(DataFolder() + "orvane_server.log");
  SetRefusalListener([&log](const std::string& text) { log.WriteRefusal(text); });
  log.SetDetail(ReadSetting(cfg::kLogType));
  log.Write("Service starting, version " + ProgramFileVersion() +
            (systemService ? ", as a system service" : ""));
  if (log.Detailed()) log.Write("Detailed log: one line per live picture");

  LocalService service(log, systemService);
  if (!service.Start(ServicePort())) return 1;
  RunUntilStopSignal([&service] { service.Serve(); }, [&service] { service.RequestStop(); });
  service.Stop();
  const bool restart = service.RestartRequested();
  log.Write(restart ? "Service stopped to be started again" : "Service stopped");
  return restart ? kRestartStatus : 0;
}
