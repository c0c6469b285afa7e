#pragma once

#include <functional>
#include <memory>

#include "account/desktop_list.h"
#include "account/gui/account_dialog_base.h"

class QButtonGroup;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace orvane {

// The desktop list: the account's active desktops to choose from, its inactive ones, sign-out,
// refresh and OK (which binds this computer to the chosen desktop).
class DesktopListDialog : public AccountDialogBase, public IDesktopListView {
 public:
  DesktopListDialog(WebServiceState& webService, IProgramFrame& frame, QWidget* parent = nullptr);
  ~DesktopListDialog() override;

  DesktopListLogic& logic() { return *logic_; }

  // IDesktopListView
  void ShowDesktops(const DesktopChoice& choice) override;
  int SelectedEntry() const override;
  void SetOkEnabled(bool on) override;
  void SetRefreshEnabled(bool on) override;
  void CloseDialog() override;

  // What the window shows, for tests and the main window.
  QStringList activeEntries() const;
  QString inactiveText() const;
  QString informationText() const;
  bool informationShown() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void OnClosing() override;
  void OnWorkerMessage(uint32_t code, int result, int outcome) override;

 private:
  QTabWidget* BuildTabs();
  void BuildLayout(QTabWidget* tabs);

  WebServiceState& webService_;
  QWidget* choiceBox_;
  QVBoxLayout* choiceLayout_;
  QButtonGroup* choiceGroup_;
  QFrame* infoPanel_;
  QLabel* infoLabel_;
  QPlainTextEdit* inactive_;
  QPushButton* logout_;
  QPushButton* refresh_;
  QPushButton* ok_;
  std::unique_ptr<DesktopListLogic> logic_;
};

}  // namespace orvane
