#pragma once

#include <QWidget>

#include "servicelink/status_tracker.h"
