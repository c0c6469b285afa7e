#pragma once

#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "widgets/tool_dialog.h"

class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvane {

class OptionsPageBase;

// The options dialog: a tree of pages on the left, the chosen page on the right, Save and Cancel.
// Pages are made when their node is first chosen. Save checks every made page, saves the modified
// ones and closes; a page that needs the service restarted makes the dialog ask for it on closing.
// A language picked on the general page applies at once; closing without Save goes back to the
// language the dialog opened with.
class OptionsDialog : public ToolDialog {
  Q_OBJECT

 public:
  struct Links {
    std::function<void()> restartService;                 // posts the restart to the main window
    std::function<void(const std::string&)> sendCommand;  // queues a command to the service
    // The viewer-account page, made by the account area; without it (or when it gives none) the
    // node shows an empty page.
    std::function<OptionsPageBase*(const QString& title)> createAccountPage;
    std::string executable;  // what the autostart entry starts
  };
  enum PageKind { kGeneral, kConnection, kAccounts, kLog, kMqtt };

  // `working`: the main window shows the cameras (all pages); otherwise only the connection page.
  OptionsDialog(QWidget* owner, bool working, Links links);
  ~OptionsDialog() override;

  void ApplyTexts() override;
  void CloseWithoutAsking() override;

  // Chooses the node of that page (making the page); false when the tree has no such node.
  bool SelectPage(PageKind kind);
  OptionsPageBase* Page(PageKind kind) const;
  QTreeWidget* Tree() const { return tree_; }
  QPushButton* SaveButton() const { return save_; }
  // The Save button's timer tick, callable by tests.
  void UpdateSaveButton();
  void SaveClicked();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Node {
    PageKind kind;
    QTreeWidgetItem* item = nullptr;
    QPointer<OptionsPageBase> page;
  };
  Node* NodeOf(PageKind kind);
  void ShowNode(Node& node);
  OptionsPageBase* MakePage(PageKind kind, const QString& title);
  bool AnyModified() const;
  bool LanguagePicked() const;

  Links links_;
  std::vector<Node> nodes_;
  QTreeWidget* tree_;
  QStackedWidget* stack_;
  QPushButton* save_;
  QPushButton* cancel_;
  QTimer* saveTimer_;
  std::string languageAtOpen_;
  bool saved_ = false;
  bool askOnClose_ = true;
  bool restart_ = false;
};

}  // namespace orvane
