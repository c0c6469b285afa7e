#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Hands an address, a mail address or a file to the desktop ("open"). Window code installs an
// implementation (xdg-open through the toolkit); tests install a recorder.
class IShell {
 public:
  virtual ~IShell() = default;
  // True when the desktop accepted the target.
  virtual bool Open(const std::string& target) = 0;
};

// The installed shell, or null. SetShell does not take ownership; pass null to remove it.
void SetShell(IShell* shell);
IShell* Shell();

// Opens a web or mail address: text with '@' as "mailto:" + text; text not beginning with "http"
// (any case) gets "http://" in front. False when no shell is installed or it refused.
bool OpenAddress(std::string_view address);
// Opens a file, folder or address unchanged.
bool OpenDocument(std::string_view document);

}  // namespace orvane
