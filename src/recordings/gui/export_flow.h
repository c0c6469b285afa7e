#pragma once

#include "recordings/export_plan.h"

class QWidget;

namespace orvane {

class ExportJob;

// The export button's workflow over the recordings page: the settings dialog (camera view and
// compressor) over the main window, the save dialog (a file of the name chosen is replaced only
// when the user agreed, and removed before the service makes the new one) and the export command
// handed to the job. A cancelled dialog ends it quietly; a file that cannot be used
// ends it with a message.
void RunExport(QWidget* page, ExportJob& job, const ExportSelection& selection,
               const CameraChoices& cameras);

}  // namespace orvane
