#pragma once

#include <QFrame>
#include <QString>

#include <QLabel>

namespace orvane {

// Base of the options dialog's pages: a title strip and the check-and-save life cycle. The dialog
// polls IsModified, calls Validate on every created page before saving, then Save on each modified
// page. Derived constructors build their controls and end with ApplyTexts().
class OptionsPageBase : public QFrame {
  Q_OBJECT

 public:
  explicit OptionsPageBase(const QString& title, QWidget* parent = nullptr);

  virtual void ApplyTexts() = 0;
  virtual void EnableControls();
  // Disables every control and clears every edit box.
  virtual void DisableControls();
  // False: the input is invalid, `message` says why and `control` is the control to focus. True
  // with a message: the user must confirm before saving.
  virtual bool Validate(QWidget*& control, QString& message);
  // Writes the page's settings; `restartNeeded` when the local service must restart for them.
  virtual bool Save(bool& restartNeeded, QString& error) = 0;
  virtual bool IsModified() = 0;

  QLabel* TitleLabel() const { return titleLabel_; }
  // The dialog names its pages after their tree nodes, again after a language change.
  void SetTitle(const QString& title) { titleLabel_->setText(title); }
  // Where derived pages put their controls: everything under the title strip and the gap.
  QWidget* Content() const { return content_; }

 protected:
  // A language switch applies the texts again.
  void changeEvent(QEvent* event) override;

 private:
  QLabel* titleLabel_;
  QWidget* content_;
};

}  // namespace orvane
