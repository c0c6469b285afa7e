#pragma once

#include <gtest/gtest.h>

#include <QDate>
#include <string>
#include <vector>

#include "base/settings.h"
#include "preview/gui/preview_panel.h"
#include "recordings/export_job.h"
#include "recordings/gui/recordings_page.h"
#include "servicelink/interface_gate.h"
#include "servicelink/preview_composer.h"
#include "servicelink/status_tracker.h"
#include "support/spy_link.h"
#include "support/temp_dir.h"
#include "widgets/message_boxes.h"

namespace orvane::test {

// The date of today as the page lists it, followed by `rest` (hour, minute, ":0:0" ...).
inline std::string TodayKey(const char* rest) {
  return QDate::currentDate().toString("yyyyMMdd").toStdString() + rest;
}

// The recordings page joined to the preview panel, the composer and the status tracker as the
// main window joins them; the service's replies are handed to the tracker and the composer
// directly, and every command queued is recorded.
class RecordingsPageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    MessageBoxes::SetTestMode(true);
    MessageBoxes::ClearTestState();
    link.SetHandler([this](const SpyLink::Message& m) -> intptr_t {
      if (m.code == WM_RECORD_LIST || m.code == WM_RECORD_PARAMETERS ||
          m.code == WM_RELIST_RECORDINGS) {
        return page.HandleServiceMessage(m.code, m.wParam, m.lParam);
      }
      return panel.HandleServiceMessage(m.code, m.wParam, m.lParam);
    });
    panel.SetComposer(&composer);
    panel.SetGate(&gate);
    panel.AddPage(&page, &page);
    panel.SetPlaybackPage(&page, &page);
    panel.SetRecordingSource([this] { return page.SelectedKey(); });
    page.SetServiceLink(&status, &gate, &composer);
    page.SetCommandSink([this](const std::string& c) { queued.push_back(c); });
    page.SetPreviewPanel(&panel);
    page.SetExportJob(&job);
    page.resize(470, 250);
    page.show();
  }
  void TearDown() override {
    link.SetHandler({});
    MessageBoxes::ClearTestState();
  }

  IsolatedEnvironment env;
  SpyLink link;
  InterfaceGate gate;
  std::vector<std::string> queued;
  StatusTracker status{link, gate, [] { return true; }, ""};
  PreviewComposer composer{link, [this](const std::string& c) { queued.push_back(c); }, {}};
  PreviewPanel panel;
  ExportJob job{[this](const std::string& c) { queued.push_back(c); }};
  RecordingsPage page{nullptr, &link};
};

}  // namespace orvane::test
