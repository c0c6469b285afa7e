#pragma once

#include "platform/profile_file.h"
#include "mainwindow/main_window.h"
