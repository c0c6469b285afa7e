/*
 * Implements orvanectl's camera-test command. It reads the camera address and options, sends rtsp
 * addresses to RunRtspCameraTest and all others to RunCameraTest, prints one block for each
 * address tried and then a result line, and maps the outcome to the exit status. The static
 * Registration adds the command to the shared registry before main runs.
 */
#include <ostream>

#include "ctl_command.h"
#include "servicelink/camera_probe.h"
#include "servicelink/camera_test_reply.h"
#include "servicelink/rtsp_probe.h"

namespace orvane::ctl {
namespace {

const char* YesNo(bool yes) {
  return yes ? "yes" : "no";
}

// Stops at the first stage that failed, so an unresolved host prints one line only. A status of 0
// is shown as "none". The authentication line comes from the status: 401 means refused when a
// login was given and asked for otherwise, 407 means the proxy asked, and any other status gives
// "sent" or "none".
void PrintFetch(std::ostream& out, const CameraFetch& fetch, const CameraLogin& login) {
  out << fetch.url << '\n';
  out << "  address resolved: " << YesNo(fetch.resolved) << '\n';
  if (!fetch.resolved) return;
  out << "  TCP connected: " << YesNo(fetch.connected) << '\n';
  if (!fetch.connected) return;
  out << "  HTTP status: ";
  if (fetch.status) {
    out << fetch.status << (fetch.contentType.empty() ? "" : " (" + fetch.contentType + ")");
  } else {
    out << "none";
  }
  out << '\n';
  out << "  authentication: "
      << (fetch.status == 401   ? (login.use ? "refused" : "asked for, no login given")
          : fetch.status == 407 ? "the proxy asks for a login"
          : login.use           ? "sent"
                                : "none")
      << '\n';
  out << "  picture decoded: ";
  if (fetch.code == camera_test::kOk) {
    out << fetch.width << " x " << fetch.height << (fetch.stream ? " (MJPEG stream)" : "") << '\n';
  } else {
    out << "no" << (fetch.error.empty() ? "" : " (" + fetch.error + ")") << '\n';
  }
}

// Lines are printed as far as the connection got. Both 401 and 403 count as a login problem. An
// accepted login is reported ahead of one that was merely sent. Stream details follow only after a
// 200 reply, and a codecId of 0 prints "no video".
void PrintProbe(std::ostream& out, const RtspProbe& probe) {
  out << probe.url << '\n';
  out << "  address resolved: " << YesNo(probe.resolved) << '\n';
  if (!probe.resolved) return;
  out << "  TCP connected: " << YesNo(probe.connected) << '\n';
  if (!probe.connected) return;
  out << "  RTSP status: " << (probe.rtspStatus ? std::to_string(probe.rtspStatus) : "none")
      << '\n';
  out << "  authentication: "
      << (probe.rtspStatus == 401 || probe.rtspStatus == 403
              ? (probe.loginSent ? "refused" : "asked for, no login given")
          : probe.loginAccepted ? "accepted"
          : probe.loginSent     ? "sent"
                                : "none")
      << '\n';
  if (probe.rtspStatus != 200) return;
  out << "  stream: " << (probe.codecId ? probe.text : "no video") << '\n';
  out << "  first key frame decoded: ";
  if (probe.keyFrameDecoded) {
    out << probe.width << " x " << probe.height << '\n';
  } else {
    out << "no" << (probe.error.empty() ? "" : " (" + probe.error + ")") << '\n';
  }
}

int RunCameraTestCommand(Context& context) {
  std::string base;
  CameraLogin login;
  std::vector<std::string> paths;
  bool udp = false;
  // An option that takes a value consumes the next argument only when one exists. A trailing
  // "--user" therefore falls through to the error branch, because it starts with "--". The first
  // plain argument becomes the address, and a second one is an error. Either --user or --password
  // alone turns the login on.
  for (size_t i = 0; i < context.args.size(); ++i) {
    const std::string& arg = context.args[i];
    const bool hasValue = i + 1 < context.args.size();
    if (arg == "--user" && hasValue) {
      login.use = true;
      login.user = context.args[++i];
    } else if (arg == "--password" && hasValue) {
      login.use = true;
      login.password = context.args[++i];
    } else if (arg == "--udp") {
      udp = true;
    } else if (arg == "--path" && hasValue) {
      paths.push_back(context.args[++i]);
    } else if (base.empty() && !arg.starts_with("--")) {
      base = arg;
    } else {
      return UsageError(context, "camera-test: unexpected argument " + arg);
    }
  }
  if (base.empty()) return UsageError(context, "camera-test needs the camera's address");
  // Nothing here sets this flag, so the test is never cancelled from this command.
  const std::atomic<bool> cancel{false};
  if (IsRtspAddress(base)) {
    RtspOptions options;
    options.login = login;
    options.udp = udp;
    const RtspTestOutcome outcome = RunRtspCameraTest(base, paths, options, cancel, nullptr);
    for (const RtspProbe& probe : outcome.probes) PrintProbe(context.out, probe);
    // A picture found at the address itself or at one of the paths counts as success.
    const bool ok = outcome.code == camera_test::kOk || outcome.code == camera_test::kOkWithPath;
    context.out << "result: " << outcome.code << ' ' << camera_test::ResultKey(outcome.code)
                << (outcome.path.empty() ? "" : " (path " + outcome.path + ")")
                << (outcome.text.empty() ? "" : " (" + outcome.text + ")") << '\n';
    return ok ? kExitOk : kExitFailed;
  }
  const CameraTestOutcome outcome =
      RunCameraTest(base, paths, login, CameraFetchLimits(), cancel, nullptr);
  // Each fetch is printed with the same login, because the login's use decides how its
  // authentication line reads.
  for (const CameraFetch& fetch : outcome.fetches) PrintFetch(context.out, fetch, login);
  const bool ok = outcome.code == camera_test::kOk || outcome.code == camera_test::kOkWithPath;
  context.out << "result: " << outcome.code << ' ' << camera_test::ResultKey(outcome.code)
              << (outcome.text.empty() ? "" : " (path " + outcome.text + ")") << '\n';
  return ok ? kExitOk : kExitFailed;
}

// Runs during static initialisation and adds camera-test to Commands().
const Registration registration{{
    "camera-test",
    "URL [--user U --password P] [--path P ...] [--udp]",
    "Tests a network camera as the service does before it is added: the address itself, then\n"
    "each path after it, until one gives a picture. Prints for each address whether its host was\n"
    "resolved, a connection made, the HTTP status, the login and the picture's size, then the\n"
    "result code. Exits 0 when a picture was found, 3 otherwise. Uses the proxy of the settings.\n"
    "For an rtsp:// address it prints the RTSP status, the login, the stream's codec, size and\n"
    "rate and whether its first key frame decoded; --udp asks for UDP instead of TCP transport.",
    RunCameraTestCommand,
}};

}  // namespace
}  // namespace orvane::ctl
