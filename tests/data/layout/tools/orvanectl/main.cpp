#include "ctl_command.h"
#include "preview/picture_canvas.h"
#include "mainwindow/main_window.h"
