#include "cameras/cameras_page.h"
#include "account/sign_in.h"
#include "preview/gui/preview_panel.h"
