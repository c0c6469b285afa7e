#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/machine_addresses.h"

namespace orvane {

// How a phone or another computer reaches the cameras of this one: the service's viewer endpoint,
// as its settings, its certificate and this computer's addresses describe it.
struct ViewerAccess {
  enum class State {
    kReady,        // listening: the addresses and the fingerprint tell how to reach it
    kSwitchedOff,  // [Viewer] Enabled=0
    kNoPassword,   // the viewer account has no password yet
    kOffline,      // the service is off line
  };
  State state = State::kReady;
  // The web addresses at which the endpoint listens, the first one for the QR code.
  std::vector<std::string> addresses;
  // SHA-256 of the certificate the endpoint shows; empty when it cannot be read.
  std::string fingerprint;
};

// The web address of host and port, an IPv6 host in brackets.
std::string ViewerAddress(std::string_view host, int port);

// The addresses for the endpoint's listen address: every IPv4 address of the computer for
// 0.0.0.0, every address for ::, otherwise the listen address alone.
std::vector<std::string> ViewerAddresses(std::string_view listen, int port,
                                         const MachineAddresses& machine);

// Which state wins when several hold: switched off, then no password, then off line.
ViewerAccess::State ViewerAccessState(bool enabled, bool hasPassword, bool offline);

// Reads [Viewer] Enabled, Listen and Port, whether the viewer account has a password ([Accounts]
// Acc1), the off-line choice the service stored, the certificate the service keeps in the data
// folder and this computer's addresses.
ViewerAccess ReadViewerAccess();

// The fingerprint in lines of 16 pairs, as HTML.
std::string FingerprintLines(std::string_view fingerprint);

// The instructions of the phone page, as HTML of the language texts: when ready, the addresses
// (links "#address<i>", which pick the address of the QR code), the user and the fingerprint;
// otherwise why nobody gets in and how to change it (the link "#password" leads to the viewer
// password).
inline constexpr std::string_view kPasswordLink = "#password";
inline constexpr std::string_view kAddressLink = "#address";
std::string ViewerAccessPage(const ViewerAccess& access);

}  // namespace orvane
