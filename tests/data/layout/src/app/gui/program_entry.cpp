#include "mainwindow/main_window.h"
#include "cameras/cameras_page.h"
#include "account/sign_in.h"
