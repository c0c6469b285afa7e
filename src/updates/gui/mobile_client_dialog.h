#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTextBrowser;

namespace orvane {

// How to get the mobile client: a phone kind is chosen from a list and its instructions (HTML from
// the language file) are shown; links open in the browser. The chosen kind is remembered for the
// rest of the run.
class MobileClientDialog : public QDialog {
  Q_OBJECT

 public:
  explicit MobileClientDialog(QWidget* parent = nullptr);
  void ApplyTexts();
  void ShowDevice(int index);

  QComboBox* DeviceList() const { return devices_; }
  QTextBrowser* Page() const { return page_; }
  QPushButton* CloseButton() const { return close_; }

  // The device chosen last in this run (initially the iPhone).
  static int RememberedDevice();
  static void ForgetDevice();  // back to the first-run choice

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* title_;
  QLabel* picture_;
  QLabel* select_;
  QComboBox* devices_;
  QTextBrowser* page_;
  QPushButton* close_;
};

// The page shown for a device's text: no margins, 8-point Arial.
std::string MobileClientPage(const std::string& deviceText);

}  // namespace orvane
