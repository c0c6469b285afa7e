#pragma once

#include <QDialog>
#include <QImage>

#include <functional>
#include <string>

#include "cameras/area_editor_logic.h"

class QCheckBox;
class QPushButton;
class QTimer;

namespace orvane {

class AreaPicture;

// The area editor: the camera's live picture with its three detection areas, which the mouse moves
// and resizes; outside the areas the picture is greyed and darkened. Each finished change is sent
// as a preview so that detection uses it at once. Modal; Save hands the areas back.
class AreaEditorDialog : public QDialog {
  Q_OBJECT

 public:
  using Source = std::function<QImage()>;  // null image while no live picture is shown
  using Preview = std::function<void(const std::string& areaText)>;

  AreaEditorDialog(QWidget* owner, const std::string& areaText, Source source, Preview preview);

  std::string AreaText() const { return logic_.AreaText(); }
  AreaEditorLogic& Logic() { return logic_; }
  QCheckBox* AreaBox(int i) const { return boxes_[i]; }
  QWidget* Picture() const;
  QPushButton* SaveButton() const { return save_; }
  QPushButton* CancelButton() const { return cancel_; }
  // Takes the source picture again and repaints (the timer does this every second).
  void RefreshPicture();
  void Repaint();
  // A finished change: the preview goes out while a live picture is shown.
  void SendPreview();

 private:
  void CancelClicked();

  AreaEditorLogic logic_;
  Source source_;
  Preview preview_;
  bool loading_ = false;
  AreaPicture* picture_ = nullptr;
  QCheckBox* boxes_[AreaEditorLogic::kAreas] = {};
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace orvane
