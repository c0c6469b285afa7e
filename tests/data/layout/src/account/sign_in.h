#pragma once

#include <QString>

#include "widgets/page_frame.h"
#include "preview/picture_canvas.h"
