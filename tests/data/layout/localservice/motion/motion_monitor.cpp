#include "motion/motion_monitor.h"
#include "recording/recording_engine.h"
#include "capture/camera_list.h"
#include "schedule/schedule_runner.h"
