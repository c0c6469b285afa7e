#pragma once

#include <QPixmap>

namespace orvane {

// The pictures of the cameras page's toolbar actions, by index: 0/1 motion settings, 2/3/7 record
// (idle, recording, greyed), 4/8 camera settings, 5/9 scheduler; the second of each pair is greyed.
QPixmap CameraActionPicture(int index);

}  // namespace orvane
