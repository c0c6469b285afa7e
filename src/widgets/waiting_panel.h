#pragma once

#include <QFrame>
#include <QTimer>

class QLabel;

namespace orvane {

// The panel shown over the page area while the local service closes: an hourglass that turns,
// the waiting text with its dots and the seconds left before the service is terminated.
class WaitingPanel : public QFrame {
  Q_OBJECT

 public:
  explicit WaitingPanel(QWidget* parent);

  void SetTexts(const QString& waiting, const QString& countdown);
  // Centres the panel over `area` (a sibling or an ancestor's child) and shows it.
  void ShowOver(QWidget* area);
  QString WaitingText() const;
  QString CountdownText() const;

 private:
  void Turn();

  QLabel* hourglass_;
  QLabel* waiting_;
  QLabel* countdown_;
  QTimer timer_;
  int frame_ = 0;
};

}  // namespace orvane
