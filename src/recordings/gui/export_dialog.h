#pragma once

#include <cstdint>
#include <vector>

#include "recordings/export_plan.h"
#include "recordings/video_codecs.h"
#include "widgets/tool_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace orvane {

// The export settings: which camera view (all four or one) and which video compressor, or, for one
// camera, a copy of its H.264 stream as recorded, without re-encoding. OK stores the compressor for
// the next export ([VideoExport] codecFCC). Shown modally over the main window.
class ExportDialog : public ToolDialog {
  Q_OBJECT

 public:
  ExportDialog(QWidget* owner, const CameraChoices& cameras, std::vector<VideoCodec> codecs,
               int selectedCodec);

  void ApplyTexts() override;

  // The choice (after OK): camera 0 for all four, else 1-4; the compressor's FourCC.
  int Camera() const;
  uint32_t CodecFourCC() const;
  bool AsRecorded() const;

  QComboBox* Cameras() const { return cameras_; }
  QListWidget* Codecs() const { return codecs_; }
  QCheckBox* AsRecordedBox() const { return asRecorded_; }
  QPushButton* OkButton() const { return ok_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Accept();
  void UpdateChoices();

  std::vector<int> cameraNumbers_;
  std::vector<VideoCodec> codecList_;
  QLabel* camerasTitle_ = nullptr;
  QComboBox* cameras_ = nullptr;
  QLabel* codecTitle_ = nullptr;
  QListWidget* codecs_ = nullptr;
  QCheckBox* asRecorded_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace orvane
