#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

namespace orvane {

// Base of the tool dialogs: fixed-size, stay-on-top, centred, freed when closed, with the common
// enabling rule. The main window closes every open one when the local service stops and hands
// service messages to them. Derived constructors build their controls and end with ApplyTexts().
class ToolDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ToolDialog(QWidget* owner = nullptr);
  ~ToolDialog() override;

  virtual void EnableControls();
  // Disables every control and clears every edit box.
  virtual void DisableControls();
  virtual void ApplyTexts() = 0;
  // Closes the dialog without asking anything (the options dialog overrides it to skip its
  // "save changes?" question).
  virtual void CloseWithoutAsking();
  // A service message the main window hands to every open dialog; true when this one took it.
  virtual bool HandleServiceMessage(uint32_t code, uintptr_t wParam, intptr_t lParam);

  // The dialogs that exist now, oldest first.
  static std::vector<ToolDialog*> OpenDialogs();
  static void CloseAll();
  // Hands a message to each open dialog; true when one of them took it.
  static bool Broadcast(uint32_t code, uintptr_t wParam, intptr_t lParam);

 protected:
  void showEvent(QShowEvent* event) override;
  // A language switch applies the texts again.
  void changeEvent(QEvent* event) override;
};

}  // namespace orvane
