#pragma once

#include "base/shell.h"

namespace orvane {

// Opens addresses, mail addresses, files and folders with the desktop's handler for them
// (xdg-open, through the toolkit's desktop services).
class DesktopShell : public IShell {
 public:
  // A target beginning with '/' is a local file or folder; anything else is an address.
  bool Open(const std::string& target) override;
};

}  // namespace orvane
