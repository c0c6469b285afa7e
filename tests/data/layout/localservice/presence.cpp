#include "presence.h"
#include "base/settings.h"
#include "app/service_control.h"
#include "preview/gui/preview_panel.h"
