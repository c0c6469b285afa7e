#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "cameras/camera_test_progress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace orvane {

class CameraTestState;

// The modal window of a connection test: progress while the service tests the camera, then the
// result in its colour with the picture the camera gave and, beside it, what the service found
// (the stream, as "H.264 1920x1080 25/s", or the picture path that worked). Save closes it
// accepted, Back to edit rejected; before the end it cannot be closed, and trying to cancels the
// test.
class IpCameraTestDialog : public QDialog {
  Q_OBJECT

 public:
  using CommandSender = std::function<void(const std::string& command)>;

  IpCameraTestDialog(QWidget* owner, CameraTestState& state, CommandSender send);

  // Starts showing the test (its start command has been sent).
  void StartTest();
  // One timer tick: takes what the service said since the last one.
  void TimerTick();

  const CameraTestProgress& Progress() const { return progress_; }
  QLabel* StatusLine() const { return status_; }
  QLabel* Picture() const { return picture_; }
  QLabel* ResultText() const { return result_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* BackButton() const { return back_; }
  QPushButton* CancelTestButton() const { return cancelTest_; }
  QProgressBar* ProgressBar() const { return bar_; }

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CancelTest();
  void Show();

  CameraTestState& state_;
  CommandSender send_;
  CameraTestProgress progress_;
  QTimer* timer_ = nullptr;
  QLabel* pictureTitle_ = nullptr;
  QLabel* picture_ = nullptr;
  QLabel* result_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* cancelTest_ = nullptr;
};

}  // namespace orvane
