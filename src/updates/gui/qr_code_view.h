#pragma once

#include <QWidget>
#include <optional>

#include "base/qr_code.h"

namespace orvane {

// Draws a QR code black on white, with the quiet zone of four modules around it that readers
// need, each module a whole number of pixels so that a camera reads it sharply.
class QrCodeView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kQuietModules = 4;

  explicit QrCodeView(QWidget* parent = nullptr);
  void SetCode(std::optional<QrCode> code);
  const std::optional<QrCode>& Code() const { return code_; }
  QSize sizeHint() const override { return {200, 200}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QrCode> code_;
};

}  // namespace orvane
