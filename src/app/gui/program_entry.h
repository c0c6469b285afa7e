#pragma once

class QApplication;

namespace orvane {

// Runs the control panel from process start to the end of its message loop: folders, texts and
// skin, the one-shot switches, the single-instance rule, the restart hand-over, the windows and the
// start-up account decision. Returns the process exit code.
int RunControlPanel(QApplication& app, int argc, char** argv);

}  // namespace orvane
