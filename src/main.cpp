#include <QApplication>

#include "app/gui/program_entry.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Ties the windows to the installed menu entry (its file name without ".desktop").
  QGuiApplication::setDesktopFileName("example.orvane.Orvane");
  return orvane::RunControlPanel(app, argc, argv);
}
