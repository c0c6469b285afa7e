/*
 * Keeps one process-wide shell pointer in an atomic, so it can be swapped and read from different
 * threads, and routes every open through it.
 */
#include "base/shell.h"

#include <strings.h>
#include <atomic>

namespace orvane {
namespace {
std::atomic<IShell*> g_shell{nullptr};
}  // namespace

void SetShell(IShell* shell) {
  g_shell.store(shell);
}
IShell* Shell() {
  return g_shell.load();
}

bool OpenDocument(std::string_view document) {
  IShell* shell = Shell();
  return shell && shell->Open(std::string(document));
}

bool OpenAddress(std::string_view address) {
  if (address.find('@') != std::string_view::npos)
    return OpenDocument("mailto:" + std::string(address));
  if (address.size() >= 4 && strncasecmp(address.data(), "http", 4) == 0)
    return OpenDocument(address);
  return OpenDocument("http://" + std::string(address));
}

}  // namespace orvane
