#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace orvane {

// The About box: the skin's logo, product name and subtitle, the program's version, the copyright
// line and the maker's address, which opens in the browser. Not modal; it frees itself when
// closed.
class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent = nullptr);
  void ApplyTexts();

  QLabel* VersionLabel() const { return version_; }
  QLabel* LinkLabel() const { return link_; }
  QPushButton* OkButton() const { return ok_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // A language switch applies the texts again.
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* logo_;
  QLabel* title_;
  QLabel* subtitle_;
  QLabel* version_;
  QLabel* copyright_;
  QLabel* link_;
  QPushButton* ok_;
};

// The version line of the About box for a four-number program version.
std::string AboutVersionText(const std::string& programVersion);

}  // namespace orvane
