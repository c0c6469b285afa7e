#include <QApplication>

#include "app/gui/program_entry.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return orvane::RunControlPanel(app, argc, argv);
}
