/*
 * Builds the MQTT broker page from the settings read at construction (`loaded_`). A check box
 * turns every broker field on or off through `ApplyEnabled`, which also runs after the base class
 * re-enables the page. `Shown()` collects the boxes into `MqttSettings`; `IsModified`, `Validate`
 * and `Save` each hand them with `loaded_` to the MQTT option functions.
 */
#include "options/gui/mqtt_options_page.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "options/mqtt_options.h"
#include "widgets/control_tags.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

// Where the picker for the CA file starts: the folder of the file given, else the system's
// certificates.
QString CaFileFolder(const QString& given) {
  // For "/a/b/ca.pem" with an existing "/a/b", the picker starts in "/a/b". An empty text or a
  // missing folder falls back to /etc/ssl/certs when that is a directory, else to the home folder.
  const QFileInfo file(given);
  if (!given.isEmpty() && file.absoluteDir().exists()) return file.absolutePath();
  return QFileInfo("/etc/ssl/certs").isDir() ? QString("/etc/ssl/certs") : QDir::homePath();
}

}  // namespace

MqttOptionsPage::MqttOptionsPage(const QString& title, QWidget* parent)
    : OptionsPageBase(title, parent) {
  loaded_ = ReadMqttSettings();

  group_ = new QGroupBox(this);
  description_ = new QLabel(this);
  description_->setWordWrap(true);
  enabled_ = new QCheckBox(this);
  urlTitle_ = new QLabel(this);
  url_ = new QLineEdit(this);
  url_->setPlaceholderText("mqtt://host:1883 | mqtts://host:8883");
  caFileTitle_ = new QLabel(this);
  caFile_ = new QLineEdit(this);
  caFileButton_ = new QPushButton("...", this);
  caFileButton_->setFixedWidth(28);
  // Keeps the button from becoming the dialog's default while it has focus, so Enter does not open
  // the picker.
  caFileButton_->setAutoDefault(false);
  userTitle_ = new QLabel(this);
  user_ = new QLineEdit(this);
  passwordTitle_ = new QLabel(this);
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  topicTitle_ = new QLabel(this);
  topic_ = new QLineEdit(this);
  discoveryTitle_ = new QLabel(this);
  discovery_ = new QLineEdit(this);
  clientIdTitle_ = new QLabel(this);
  clientId_ = new QLineEdit(this);
  // An empty box shows the client id that is used by default.
  clientId_->setPlaceholderText(Q(DefaultMqttClientId()));

  auto* grid = new QGridLayout(group_);
  grid->addWidget(description_, 0, 0, 1, 3);
  grid->addWidget(enabled_, 1, 0, 1, 3);
  // The rows go from grid row 2 down in this order, so the CA file lands on row 3.
  const std::pair<QLabel*, QLineEdit*> rows[] = {
      {urlTitle_, url_},           {caFileTitle_, caFile_}, {userTitle_, user_},
      {passwordTitle_, password_}, {topicTitle_, topic_},   {discoveryTitle_, discovery_},
      {clientIdTitle_, clientId_}};
  int row = 2;
  for (const auto& [title, box] : rows) {
    grid->addWidget(title, row, 0);
    // Only the CA file has a button beside its box.
    grid->addWidget(box, row, 1, 1, box == caFile_ ? 1 : 2);
    ++row;
  }
  // Row 3 is the CA file row, the second entry in `rows`.
  grid->addWidget(caFileButton_, 3, 2);
  grid->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(Content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(group_);
  layout->addStretch();

  enabled_->setChecked(loaded_.enabled);
  url_->setText(Q(loaded_.url));
  caFile_->setText(Q(loaded_.caFile));
  user_->setText(Q(loaded_.user));
  password_->setText(Q(loaded_.password));
  topic_->setText(Q(loaded_.topic));
  discovery_->setText(Q(loaded_.discovery));
  clientId_->setText(Q(loaded_.clientId));
  // The check box was set before the `toggled` connection, so the fields are brought in line by
  // hand.
  ApplyEnabled();

  connect(enabled_, &QCheckBox::toggled, this, &MqttOptionsPage::ApplyEnabled);
  connect(caFileButton_, &QPushButton::clicked, this, &MqttOptionsPage::BrowseCaFile);
  ApplyTexts();
}

// The broker's fields follow the check box; their tags make the common enabling rule keep them as
// they are.
void MqttOptionsPage::ApplyEnabled() {
  // The fields also count as off while the check box itself is disabled, so disabling the page
  // keeps them off. Tag 0 marks them on, tag 1 off.
  const bool on = enabled_->isChecked() && enabled_->isEnabled();
  for (QWidget* w : std::initializer_list<QWidget*>{
           urlTitle_, url_, caFileTitle_, caFile_, caFileButton_, userTitle_, user_, passwordTitle_,
           password_, topicTitle_, topic_, discoveryTitle_, discovery_, clientIdTitle_,
           clientId_}) {
    w->setEnabled(on);
    SetControlTag(w, on ? 0 : 1);
  }
}

void MqttOptionsPage::EnableControls() {
  // The base call enables every control first; `ApplyEnabled` then turns the broker fields back
  // off if the box is clear. The order matters.
  OptionsPageBase::EnableControls();
  ApplyEnabled();
}

void MqttOptionsPage::BrowseCaFile() {
  const QString path =
      MessageBoxes::OpenFile(this, Q(Text("mqtt_caFileTitle")), CaFileFolder(caFile_->text()),
                             "*.pem *.crt *.cer (*.pem *.crt *.cer);;* (*)");
  // A cancelled picker returns an empty path and leaves the box as it was.
  if (!path.isEmpty()) caFile_->setText(path);
}

void MqttOptionsPage::ApplyTexts() {
  group_->setTitle(" " + Q(Text("mqtt_group")) + " ");
  description_->setText(Q(Text("mqtt_explain")));
  enabled_->setText(Q(Text("mqtt_enabled")));
  urlTitle_->setText(Q(Text("mqtt_url")));
  caFileTitle_->setText(Q(Text("mqtt_caFile")));
  // This placeholder is what the box shows while it is empty.
  caFile_->setPlaceholderText(Q(Text("mqtt_caFileSystem")));
  userTitle_->setText(Q(Text("proxyUserName")));
  passwordTitle_->setText(Q(Text("proxyPassword")));
  topicTitle_->setText(Q(Text("mqtt_topic")));
  discoveryTitle_->setText(Q(Text("mqtt_discovery")));
  discovery_->setPlaceholderText(Q(Text("mqtt_discoveryOff")));
  clientIdTitle_->setText(Q(Text("mqtt_clientId")));
}

MqttSettings MqttOptionsPage::Shown() const {
  MqttSettings s;
  s.enabled = enabled_->isChecked();
  s.url = url_->text().toStdString();
  s.caFile = caFile_->text().toStdString();
  s.user = user_->text().toStdString();
  s.password = password_->text().toStdString();
  s.topic = topic_->text().toStdString();
  s.discovery = discovery_->text().toStdString();
  s.clientId = clientId_->text().toStdString();
  return s;
}

bool MqttOptionsPage::IsModified() {
  return MqttChanged(loaded_, Shown());
}

bool MqttOptionsPage::Validate(QWidget*& control, QString& message) {
  const MqttProblem problem = ValidateMqtt(loaded_, Shown());
  message = Q(problem.message);
  // Only URL, CA file, topic and discovery problems point at a box; any other field gives a null
  // control.
  control = problem.field == MqttProblem::kUrl         ? url_
            : problem.field == MqttProblem::kCaFile    ? caFile_
            : problem.field == MqttProblem::kTopic     ? topic_
            : problem.field == MqttProblem::kDiscovery ? discovery_
                                                       : nullptr;
  // The page is valid only when no field is named.
  return problem.field == MqttProblem::kNone;
}

bool MqttOptionsPage::Save(bool& restartNeeded, QString& error) {
  std::string text;
  // `restartNeeded` and the error text are filled by `SaveMqtt`; the text is passed on whatever
  // the result.
  const bool ok = SaveMqtt(loaded_, Shown(), restartNeeded, text);
  error = Q(text);
  return ok;
}

}  // namespace orvane
