#include "widgets/page_frame.h"
#include "preview/picture_canvas.h"
#include "cameras/cameras_page.h"
