#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSystemTrayIcon>
#include <QTimer>

namespace orvane {

// The notification-area icon: a still icon, or an animation over a list of frames. Clicks stop
// the animation and are reported with the button (0 left, 1 right) and the cursor position.
class TrayIcon : public QObject {
  Q_OBJECT

 public:
  explicit TrayIcon(QObject* parent = nullptr);
  ~TrayIcon() override;

  void SetIcon(const QIcon& icon);
  void SetIcons(const QList<QIcon>& icons);
  void SetInterval(int ms);
  // Accepted only when the frame list has icons; switching resets the frame to 0.
  void SetAnimated(bool on);
  void SetActive(bool on);
  // Only the part before a '|' is shown, at most 63 characters.
  void SetHint(const QString& hint);
  void SetEnabled(bool on) { enabled_ = on; }

  bool Animated() const { return animated_; }
  bool Active() const { return active_; }
  bool Enabled() const { return enabled_; }
  int Interval() const { return timer_.interval(); }
  int Frame() const { return frame_; }
  QString Hint() const;
  // The icon shown now: the current frame while animated, else the still icon.
  QIcon CurrentIcon() const;
  QSystemTrayIcon* Native() { return &tray_; }

  // What the notification area reported (also the entry point for tests).
  void HandleActivation(QSystemTrayIcon::ActivationReason reason);

 signals:
  void Click(int button, QPoint position);
  void DoubleClick(int button, QPoint position);

 private:
  void Tick();
  void Refresh();

  QSystemTrayIcon tray_;
  QTimer timer_;
  QIcon icon_;
  QList<QIcon> icons_;
  int frame_ = -1;
  bool animated_ = false;
  bool active_ = false;
  bool enabled_ = true;
};

}  // namespace orvane
