#pragma once

#include <QFrame>

#include <cstdint>
#include <string_view>

#include <QLabel>

namespace orvane {

class IMainWindowLink;

// Base of the main window's pages: gradient background, a title with a line under it, and the
// common life cycle. The main window calls ApplyTexts after a language change, EnableControls when
// the local service runs, DisableControls when it stops, and DestroyFrame to remove the page.
// Derived constructors build their controls and end with ApplyTexts().
class PageFrame : public QFrame {
  Q_OBJECT

 public:
  PageFrame(QWidget* parentSheet, IMainWindowLink* ownerWindow);

  // Releases the page's own resources (derived pages: timers, lists, open preview) and deletes it.
  // Never called from inside one of the frame's own event handlers.
  virtual void DestroyFrame();
  virtual void EnableControls();
  virtual void DisableControls();
  virtual void ApplyTexts() = 0;

  // A service message the main window hands to this page (lists, results, state changes); true
  // when the page took it.
  virtual bool HandleServiceMessage(uint32_t code, uintptr_t wParam, intptr_t lParam);
  // A main-window hot key while this page is active; true when the page acted on it.
  virtual bool RunHotKey(std::string_view action);
  // Called after the page became the active one.
  virtual void PageShown() {}

  IMainWindowLink* OwnerWindow() const { return owner_; }
  QLabel* TitleLabel() const { return titleLabel_; }
  // Where derived pages put their controls: everything under the title line.
  QWidget* Content() const { return content_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IMainWindowLink* owner_;
  QLabel* titleLabel_;
  QWidget* content_;
};

}  // namespace orvane
