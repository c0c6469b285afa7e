#include "gateway.h"
#include "base/settings.h"
#include "servicelink/status_tracker.h"
