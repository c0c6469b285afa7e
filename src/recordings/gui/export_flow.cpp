#include "recordings/gui/export_flow.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "base/l10n.h"
#include "base/settings.h"
#include "recordings/export_job.h"
#include "recordings/gui/export_dialog.h"
#include "servicelink/command_catalogue.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {

void RunExport(QWidget* page, ExportJob& job, const ExportSelection& selection,
               const CameraChoices& cameras) {
  const auto codecs = VideoCodecList(Text("videoExport_CodecUncompressed"));
  ExportDialog dialog(page->window(), cameras, codecs,
                      StoredCodecIndex(codecs, ReadSetting(cfg::kCodecFcc)));
  if (dialog.exec() != QDialog::Accepted) return;

  const int camera = dialog.Camera();
  const QString name = Q(DefaultExportFileName(selection.keys[0], selection.wholeHour, camera));
  const QString folder = MessageBoxes::UserFolder(QStandardPaths::MoviesLocation);
  QString path = MessageBoxes::SaveFile(page, Q(Text("videoExport_SelectFileDialogTitle")),
                                        folder + "/" + name, "*.avi (*.avi)");
  if (path.isEmpty()) return;
  // The save dialog asks before a file of the name chosen is replaced; the name with the suffix
  // added here is one it did not see.
  const bool suffixAdded = QFileInfo(path).suffix().isEmpty();
  if (suffixAdded) path += ".avi";
  path = QFileInfo(path).absoluteFilePath();
  const QString title = Q(Text("videoExport_Title"));
  if (!ExportPathUsable(path.toStdString())) {
    MessageBoxes::Error(page, Q(Text("videoExport_result_errorName")), title);
    return;
  }
  // The service makes the file new and never writes into one that is there (a link to another
  // file included): what the user agreed to replace is removed first, the link itself and not
  // what it points to.
  if (const QFileInfo target(path); target.exists() || target.isSymLink()) {
    if (suffixAdded &&
        !MessageBoxes::Question(page, Q(Text("videoExport_ReplaceFile")).arg(target.fileName()),
                                title)) {
      return;
    }
    if (!QFile::remove(path) || QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
      MessageBoxes::Error(page, Q(Text("videoExport_result_errorFile")), title);
      return;
    }
  }

  const ExportRequest request =
      MakeExportRequest(selection, camera, dialog.CodecFourCC(), dialog.AsRecorded(),
                        static_cast<uint64_t>(page->window()->winId()), path.toStdString());
  job.Start(StartExport(request), request.fileName);
}

}  // namespace orvane
