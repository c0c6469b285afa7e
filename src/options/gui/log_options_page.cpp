/*
 * Shows the three log levels as radio buttons, with `loaded_` as the index of the level read at
 * start. `Chosen` gives the index of the checked button. `Save` passes the old and new index to
 * `SaveLogType` and, when asked to, sends the normal-level command through the given sink.
 */
#include "options/gui/log_options_page.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "options/log_options.h"
#include "servicelink/command_catalogue.h"
#include "widgets/window_helpers.h"

namespace orvane {

LogOptionsPage::LogOptionsPage(const QString& title, CommandSink sendCommand, QWidget* parent)
    : OptionsPageBase(title, parent), sendCommand_(std::move(sendCommand)) {
  loaded_ = LoadLogType();
  group_ = new QGroupBox(this);
  description_ = new QLabel(this);
  description_->setWordWrap(true);
  for (QRadioButton*& button : buttons_) button = new QRadioButton(this);
  expandedNote_ = new QLabel(this);
  detailedNote_ = new QLabel(this);
  note_ = new QLabel(this);
  for (QLabel* label : {expandedNote_, detailedNote_, note_}) label->setWordWrap(true);
  // The two notes are indented so they sit under the buttons they explain.
  for (QLabel* label : {expandedNote_, detailedNote_}) label->setIndent(20);

  auto* box = new QVBoxLayout(group_);
  box->addWidget(description_);
  box->addWidget(buttons_[0]);
  box->addWidget(buttons_[1]);
  box->addWidget(expandedNote_);
  box->addWidget(buttons_[2]);
  box->addWidget(detailedNote_);
  auto* layout = new QVBoxLayout(Content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(group_);
  layout->addWidget(note_);
  layout->addStretch();

  // `loaded_` indexes `buttons_`, so it has to be 0, 1 or 2.
  buttons_[loaded_]->setChecked(true);
  ApplyTexts();
}

void LogOptionsPage::ApplyTexts() {
  group_->setTitle(" " + Q(Text("log_2")) + " ");
  description_->setText(Q(Text("log_1")));
  buttons_[0]->setText(Q(Text("log_3")));
  buttons_[1]->setText(Q(Text("log_4_1")));
  expandedNote_->setText(Q(Text("log_4_2")));
  buttons_[2]->setText(Q(Text("log_5_1")));
  detailedNote_->setText(Q(Text("log_5_2")));
  note_->setText(Q(Text("log_6") + "\n" + Text("log_7")));
}

int LogOptionsPage::Chosen() const {
  for (int i = 0; i < 3; ++i) {
    if (buttons_[i]->isChecked()) return i;
  }
  // With no button checked the loaded level is returned, so `IsModified` reports no change.
  return loaded_;
}

bool LogOptionsPage::IsModified() {
  return Chosen() != loaded_;
}

bool LogOptionsPage::Save(bool& restartNeeded, QString& error) {
  const LogSaveResult result = SaveLogType(loaded_, Chosen());
  restartNeeded = result.restartNeeded;
  error = Q(result.error);
  // The command is sent only when the save asks for it and a sink was given; an empty function is
  // skipped.
  if (result.sendNormalLevel && sendCommand_) sendCommand_(std::string(cmd::kNormalLogLevel));
  return result.ok;
}

}  // namespace orvane
