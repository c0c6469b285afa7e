#pragma once

#include "app/service_control.h"
#include "preview/picture_canvas.h"
