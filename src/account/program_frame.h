#pragma once

namespace orvane {

// What the account dialogs need of the running program. The panel application implements it; tests
// record the calls.
class IProgramFrame {
 public:
  virtual ~IProgramFrame() = default;
  // Stop the local service, start a new copy of the control panel and end this one.
  virtual void RestartProgram() = 0;
  // Create the service status tracker and start the link to the local service (at most once a run).
  virtual void StartServiceLink() = 0;
  // End the program at once.
  virtual void EndProgram() = 0;
};

}  // namespace orvane
