#include "recordings/export_job.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "servicelink/command_catalogue.h"

namespace orvane {

namespace fs = std::filesystem;

namespace {

// The first word of the text and what follows the blank after it.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view text) {
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return {text, {}};
  return {text.substr(0, blank), text.substr(blank + 1)};
}

}  // namespace

bool ExportJob::Start(const std::string& command, const std::string& targetFile) {
  if (exporting_) return false;
  exporting_ = true;
  queryOutstanding_ = false;
  enqueue_(command);
  if (view_ != nullptr) {
    view_->PrepareProgress();
    view_->HideProgress();
  }
  targetFile_ = targetFile;
  return true;
}

void ExportJob::Query() {
  if (exporting_) enqueue_(StopExport(false));
}

void ExportJob::Cancel() {
  if (exporting_) enqueue_(StopExport(true));
}

bool ExportJob::TimerTick() {
  if (!exporting_) return false;
  // A query lost with a broken connection would otherwise stop the polling for good, and the
  // service reports the end only in answer to a query.
  if (queryOutstanding_ && ++queryTicks_ >= kQueryLostTicks) queryOutstanding_ = false;
  if (!queryOutstanding_) {
    queryOutstanding_ = true;
    queryTicks_ = 0;
    Query();
  }
  return true;
}

void ExportJob::Reply(std::string_view argument) {
  if (!exporting_) return;
  const auto [word, rest] = FirstWord(argument);
  if (word == "started") {
    if (view_ != nullptr) view_->ShowProgress();
  } else if (word == "progress") {
    const std::string_view number = FirstWord(rest).first;
    int value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size() || number.empty()) return;
    if (view_ != nullptr) view_->SetProgress(std::clamp(value, 0, 1000));
    queryOutstanding_ = false;
  } else if (word == "stopped" || word == "success") {
    Finish(std::string(word));
  } else if (word == "error") {
    Finish("error", std::string(rest.substr(std::min(rest.find_first_not_of(' '), rest.size()))));
  }
}

void ExportJob::ServiceLost() {
  if (exporting_) Finish("error");
}

void ExportJob::Finish(std::string state, std::string reason) {
  exporting_ = false;
  queryOutstanding_ = false;
  if (view_ != nullptr) view_->HideProgress();
  // What a failed export left is the service's to remove: only it knows whether it made the file.
  std::error_code error;
  const bool exists = !targetFile_.empty() && fs::exists(targetFile_, error);
  if (state == "success" && !exists) state = "error";
  if (view_ != nullptr) view_->ShowResult(state, reason);
}

}  // namespace orvane
