/*
 * Builds what the phone page shows about reaching the service's viewer endpoint. ReadViewerAccess
 * gathers the viewer settings, the account record, this computer's addresses and the certificate
 * file's fingerprint into one ViewerAccess. ViewerAccessState picks a single state by fixed
 * precedence, and ViewerAddresses turns a wildcard listen address into concrete web addresses.
 * ViewerAccessPage then renders that struct as HTML from language texts, passing every address and
 * fingerprint through MarkupText. Its address links carry an index into addresses, so the order
 * ViewerAddresses produces is the order the page numbers them.
 */
#include "updates/viewer_access.h"

#include "base/l10n.h"
#include "base/markup_text.h"
#include "base/settings.h"
#include "platform/self_signed_certificate.h"
#include "servicelink/viewer_account.h"

namespace orvane {

std::string ViewerAddress(std::string_view host, int port) {
  const bool v6 = host.find(':') != std::string_view::npos;
  return "https://" + std::string(v6 ? "[" : "") + std::string(host) + (v6 ? "]" : "") + ":" +
         std::to_string(port) + "/";
}

std::vector<std::string> ViewerAddresses(std::string_view listen, int port,
                                         const MachineAddresses& machine) {
  std::vector<std::string> addresses;
  // An empty listen address counts the same as 0.0.0.0.
  const bool anyV4 = listen.empty() || listen == "0.0.0.0";
  const bool any = listen == "::";
  if (anyV4 || any) {
    for (const std::string& host : machine.v4) addresses.push_back(ViewerAddress(host, port));
  }
  if (any) {
    for (const std::string& host : machine.v6) addresses.push_back(ViewerAddress(host, port));
  }
  // A specific listen address is shown as given, without checking it against the machine's
  // addresses.
  if (!anyV4 && !any) addresses.push_back(ViewerAddress(listen, port));
  // Can be empty when the listen address is a wildcard and the machine reports no address of that
  // family; the page then shows the no-address text.
  return addresses;
}

ViewerAccess::State ViewerAccessState(bool enabled, bool hasPassword, bool offline) {
  // The checks run in order, so the first failing one wins: disabled and off line together give
  // kSwitchedOff.
  if (!enabled) return ViewerAccess::State::kSwitchedOff;
  if (!hasPassword) return ViewerAccess::State::kNoPassword;
  if (offline) return ViewerAccess::State::kOffline;
  return ViewerAccess::State::kReady;
}

ViewerAccess ReadViewerAccess() {
  // Only whether a digest can be taken from the stored account record matters here.
  const bool hasPassword = !ViewerDigestFromRecord(ReadSetting(cfg::kAcc1)).empty();
  ViewerAccess access;
  access.state = ViewerAccessState(ReadSetting(cfg::kViewerEnabled), hasPassword,
                                   ReadSetting(cfg::kServiceOffline));
  access.addresses = ViewerAddresses(ReadSetting(cfg::kViewerListen), ReadSetting(cfg::kViewerPort),
                                     ReadMachineAddresses());
  // The certificate itself rather than the copy of its fingerprint in the settings: what the
  // endpoint shows is this file (read when the service starts).
  std::string error;
  // The error text is dropped; the page learns of a failure only through an empty fingerprint.
  access.fingerprint =
      CertificateFingerprint(DataFolder() + std::string(cfg::kViewerCertificateFile), error);
  return access;
}

std::string FingerprintLines(std::string_view fingerprint) {
  // A colon-separated SHA-256 of 32 pairs is 95 characters, so it splits into a 48-character line
  // ending in ':' and a 47-character line.
  constexpr size_t kLine = 16 * 3;  // "AB:" sixteen times
  std::string html;
  for (size_t at = 0; at < fingerprint.size(); at += kLine) {
    // The break goes only between chunks, never before the first one.
    if (at) html += "<br>";
    html += MarkupText(fingerprint.substr(at, kLine));
  }
  return html;
}

std::string ViewerAccessPage(const ViewerAccess& access) {
  const auto paragraph = [](const std::string& html) { return "<p>" + html + "</p>"; };
  // Each non-ready state returns only its explanation; only kReady falls through to the full
  // instructions.
  switch (access.state) {
    case ViewerAccess::State::kSwitchedOff:
      return paragraph(Text("downlClient_Off"));
    case ViewerAccess::State::kNoPassword:
      return paragraph(Text("downlClient_NoPassword")) +
             paragraph("<a href=\"" + std::string(kPasswordLink) + "\">" +
                       MarkupText(Text("downlClient_SetPassword")) + "</a>");
    case ViewerAccess::State::kOffline:
      return paragraph(Text("downlClient_Offline"));
    case ViewerAccess::State::kReady:
      break;
  }
  std::string html;
  if (access.addresses.empty()) {
    html += paragraph(Text("downlClient_NoAddress"));
  } else {
    html += paragraph(Text("downlClient_Open"));
    std::string links;
    for (size_t i = 0; i < access.addresses.size(); ++i) {
      if (i) links += "<br>";
      // The link "#address1" belongs to the second entry, so its digits are the position in
      // access.addresses.
      links += "<a href=\"" + std::string(kAddressLink) + std::to_string(i) + "\"><b>" +
               MarkupText(access.addresses[i]) + "</b></a>";
    }
    html += paragraph(links);
  }
  html += paragraph(Text("downlClient_SignIn"));
  // An unreadable certificate still shows the addresses and sign-in text, with a note in place of
  // the fingerprint.
  if (access.fingerprint.empty()) {
    html += paragraph(Text("downlClient_NoCertificate"));
  } else {
    html += paragraph(Text("downlClient_Fingerprint") + "<br><tt>" +
                      FingerprintLines(access.fingerprint) + "</tt>");
  }
  return html;
}

}  // namespace orvane
