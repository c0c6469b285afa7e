#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <string>
#include <string_view>

#include "mainwindow/popup_text.h"

class QLabel;
class QToolButton;
class QWidget;

namespace orvane {

// One message at a time in a panel at the bottom of the main window. The panel is closed (0 high)
// until a message arrives; the main window grows by the panel's height and shrinks back when it
// closes. The icon blinks when a message appears; a tag lets a later event withdraw the message.
class PopupMessenger : public QObject {
  Q_OBJECT

 public:
  // Builds its controls inside `popupPanel`, which lies in `mainWindow`'s layout.
  PopupMessenger(QWidget* mainWindow, QWidget* popupPanel);

  // Shows a popup text (tag and icon prefixes as in ParsePopupText), wrapped for the wide or the
  // narrow window.
  void Show(std::string_view text, bool wide);
  void Close();
  // Closes the shown message when it carries `tag`, then gives the window half a second.
  void CloseIfTagged(std::string_view tag);
  void Rewrap(bool wide);

  bool IsOpen() const;
  int PanelHeight() const;
  const std::string& Tag() const { return tag_; }
  QString Message() const;
  NoticeIcon Icon() const { return icon_; }
  bool IconVisible() const;
  bool Blinking() const { return blink_.Running(); }
  // One blink step (the 500 ms timer's work; tests call it directly).
  void BlinkStep();
  QToolButton* CloseButton() const { return closeButton_; }

  static QIcon NoticeIconPicture(NoticeIcon icon);

 private:
  void SetPanelHeight(int height);
  int LabelHeight() const;

  QWidget* window_;
  QWidget* panel_;
  QLabel* iconImage_;
  QLabel* label_;
  QToolButton* closeButton_;
  QTimer blinkTimer_;
  PopupBlink blink_;
  std::string tag_;
  NoticeIcon icon_ = NoticeIcon::kInformation;
};

}  // namespace orvane
