/*
 * Edits one network camera record: address, port, sub-stream, maker and model, login and refresh
 * period. The decisions, such as defaults, proposals and the record to save, live in the form
 * object. The window moves values between widgets and the form through Fields and ShowFields.
 * loading_ tells signal handlers that fields are being filled by code. The shared test state
 * listens for as long as the window exists. Test-and-save sends the start command and runs the
 * modal test window through runTest_. If it is accepted, the sub-stream and then the record go to
 * the store, and saved_ is told.
 */
#include "cameras/gui/ip_camera_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "cameras/camera_names.h"
#include "cameras/camera_test_state.h"
#include "cameras/gui/ip_camera_test_dialog.h"
#include "cameras/ip_camera_store.h"
#include "servicelink/camera_test_reply.h"
#include "widgets/window_helpers.h"

namespace orvane {

IpCameraWindow::IpCameraWindow(QWidget* owner, NetcamCatalogue catalogue, CameraTestState& state,
                               IpCameraStore& store, CommandSender send)
    : ToolDialog(owner),
      form_(std::move(catalogue), Text("ip_Unknown")),
      state_(state),
      store_(store),
      send_(std::move(send)),
      runTest_([](IpCameraTestDialog& dialog) { return dialog.exec() == QDialog::Accepted; }) {
  // Replies from the service collect in the shared state from now until the destructor turns
  // listening off.
  state_.SetListening(true);
  auto* layout = new QVBoxLayout(this);
  BuildFields(layout);
  BuildButtons(layout);
  FillChoices();
  // Connected after FillChoices, so the first fill of the makers does not trigger
  // ManufacturerChosen.
  connect(manufacturer_, &QComboBox::currentIndexChanged, this,
          &IpCameraWindow::ManufacturerChosen);
  connect(authorization_, &QCheckBox::clicked, this, &IpCameraWindow::AuthorizationClicked);
  connect(address_, &QLineEdit::textChanged, this, &IpCameraWindow::ShowHints);
  connect(model_, &QComboBox::currentIndexChanged, this, &IpCameraWindow::ShowHints);
  connect(test_, &QPushButton::clicked, this, &IpCameraWindow::TestAndSave);
  connect(cancel_, &QPushButton::clicked, this, &QWidget::hide);
  ApplyTexts();
  // Login and password stay disabled until authorization is on; ShowFields later sets them from
  // the record.
  login_->setEnabled(false);
  password_->setEnabled(false);
}

void IpCameraWindow::BuildFields(QVBoxLayout* layout) {
  cameraName_ = new QLabel(this);
  QFont bold = cameraName_->font();
  bold.setBold(true);
  cameraName_->setFont(bold);
  layout->addWidget(cameraName_);

  auto* grid = new QFormLayout();
  const auto edit = [this] {
    auto* e = new QLineEdit(this);
    e->setMinimumWidth(240);
    return e;
  };
  addressTitle_ = new QLabel(this);
  address_ = edit();
  addressNote_ = new QLabel(this);
  addressNote_->setWordWrap(true);
  addressNote_->setEnabled(false);  // a hint, drawn in the muted colour
  portTitle_ = new QLabel(this);
  port_ = edit();
  // Five characters hold any port up to 65535.
  port_->setMaxLength(5);
  subStreamTitle_ = new QLabel(this);
  subStream_ = edit();
  manufacturerTitle_ = new QLabel(this);
  manufacturer_ = new QComboBox(this);
  modelTitle_ = new QLabel(this);
  model_ = new QComboBox(this);
  authorization_ = new QCheckBox(this);
  loginTitle_ = new QLabel(this);
  login_ = edit();
  passwordTitle_ = new QLabel(this);
  password_ = edit();
  password_->setEchoMode(QLineEdit::Password);
  refreshTitle_ = new QLabel(this);
  refresh_ = new QComboBox(this);
  grid->addRow(addressTitle_, address_);
  grid->addRow(portTitle_, port_);
  grid->addRow(subStreamTitle_, subStream_);
  grid->addRow(manufacturerTitle_, manufacturer_);
  grid->addRow(modelTitle_, model_);
  grid->addRow(authorization_);
  grid->addRow(loginTitle_, login_);
  grid->addRow(passwordTitle_, password_);
  grid->addRow(refreshTitle_, refresh_);
  // The hint on stream addresses above the fields: a wrapped label inside the form gets too few
  // lines in a window whose size is fixed from its size hint.
  addressNote_->setMaximumWidth(420);
  layout->addWidget(addressNote_);
  layout->addLayout(grid);
  foundPath_ = new QLabel(this);
  foundPath_->setObjectName("foundPathLabel");
  foundPath_->setWordWrap(true);
  foundPath_->setMaximumWidth(420);
  foundPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  foundPath_->hide();
  layout->addWidget(foundPath_);
  note_ = new QLabel(this);
  note_->setWordWrap(true);
  note_->setMaximumWidth(420);
  layout->addWidget(note_);
}

void IpCameraWindow::BuildButtons(QVBoxLayout* layout) {
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  test_ = new QPushButton(this);
  test_->setDefault(true);
  cancel_ = new QPushButton(this);
  buttons->addWidget(test_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
}

// The makers of the catalogue with the models of none chosen yet, and the refresh periods.
void IpCameraWindow::FillChoices() {
  for (const std::string& maker : form_.ManufacturerChoices()) manufacturer_->addItem(Q(maker));
  manufacturer_->setCurrentIndex(0);
  FillModels(form_.Unknown());
  // Each refresh choice carries its period in milliseconds as item data; its text stays empty
  // until ApplyTexts labels it.
  for (int ms : kRefreshChoicesMs) refresh_->addItem(QString(), ms);
  refresh_->setCurrentIndex(kDefaultRefreshChoice);
}

IpCameraWindow::~IpCameraWindow() {
  state_.SetListening(false);
}

void IpCameraWindow::ApplyTexts() {
  setWindowTitle(TitleText(Text(form_.NewCamera() ? "ip_formNewCaption" : "ip_formCaption")));
  addressTitle_->setText(Q(Text("ip_address") + " (" + Text("ip_address_example") + ")"));
  addressNote_->setText(Q(Text("ip_address_rtsp")));
  portTitle_->setText(Q(Text("ip_port")));
  subStreamTitle_->setText(Q(Text("ip_substream")));
  manufacturerTitle_->setText(Q(Text("ip_producer")));
  modelTitle_->setText(Q(Text("ip_model")));
  authorization_->setText(Q(Text("ip_auth")));
  loginTitle_->setText(Q(Text("ip_login")));
  passwordTitle_->setText(Q(Text("ip_password")));
  refreshTitle_->setText(Q(Text("ip_refresh")));
  note_->setText(Q(Text("Note") + " " + Text("ip_note_about_manufacturer")));
  test_->setText(Q(Text("ip_testandsave")));
  cancel_->setText(Q(Text("btn_5")));
  ShowCameraName();
  const std::string second = Text("ip_second");
  const std::string seconds = Text("ip_seconds");
  // The labels are rebuilt from the stored milliseconds, so a language change relabels them
  // without losing the choice.
  for (int i = 0; i < refresh_->count(); ++i) {
    refresh_->setItemText(i, Q(RefreshChoiceText(refresh_->itemData(i).toInt(), second, seconds)));
  }
  ShowHints();
}

void IpCameraWindow::ShowHints() {
  const IpCameraFields fields = Fields();
  // An empty port field shows the form's default port for the current maker, model and address.
  port_->setPlaceholderText(QString::number(form_.DefaultPort(fields)));
  const bool streams = form_.Streams(fields);
  subStreamTitle_->setEnabled(streams);
  subStream_->setEnabled(streams);
  const std::string proposed = form_.ProposedSubStream(fields);
  // When the form proposes no sub-stream, a general hint is shown instead.
  subStream_->setPlaceholderText(Q(proposed.empty() ? Text("ip_substream_hint") : proposed));
}

void IpCameraWindow::SetNewCamera() {
  form_.SetNewCamera();
  ApplyTexts();
}

void IpCameraWindow::FillModels(const std::string& manufacturer) {
  // The outer value is restored, so a call from ShowFields, which is already loading, stays in
  // loading mode until ShowFields ends.
  const bool wasLoading = loading_;
  loading_ = true;
  model_->clear();
  for (const std::string& model : form_.ModelChoices(manufacturer)) model_->addItem(Q(model));
  model_->setCurrentIndex(0);
  // Models are offered only for a known maker.
  model_->setEnabled(manufacturer != form_.Unknown());
  loading_ = wasLoading;
}

void IpCameraWindow::ManufacturerChosen() {
  // While ShowFields fills the fields, it refills the models itself.
  if (loading_) return;
  FillModels(manufacturer_->currentText().toStdString());
  ShowHints();
}

void IpCameraWindow::AuthorizationClicked() {
  // The round trip through a record lets the form apply its own rules to the changed check box,
  // and ShowFields then enables or disables the login fields.
  ShowFields(form_.LoadRecord(GetRecord()));
}

IpCameraFields IpCameraWindow::Fields() const {
  IpCameraFields f;
  f.address = address_->text().toStdString();
  f.port = port_->text().toStdString();
  f.manufacturer = manufacturer_->currentText().toStdString();
  f.model = model_->currentText().toStdString();
  f.authorization = authorization_->isChecked();
  f.login = login_->text().toStdString();
  f.password = password_->text().toStdString();
  // With no refresh choice selected (index −1), the period of the last loaded record is kept.
  f.refreshMs = refresh_->currentIndex() >= 0 ? refresh_->currentData().toInt() : loadedRefresh_;
  f.subStream = subStream_->text().toStdString();
  return f;
}

IpCameraRecord IpCameraWindow::GetRecord() const {
  return form_.GetRecord(Fields());
}

void IpCameraWindow::LoadRecord(const IpCameraRecord& record) {
  // The sub-stream is not part of the record; the store keeps it separately under the camera's
  // name.
  subStream_->setText(Q(store_.ReadSubStream(record.name)));
  ShowFields(form_.LoadRecord(record));
}

void IpCameraWindow::ShowFields(const IpCameraFields& f) {
  loading_ = true;
  address_->setText(Q(f.address));
  port_->setText(Q(f.port));
  // A name the list does not hold leaves the choice as it was.
  if (const int maker = manufacturer_->findText(Q(f.manufacturer), Qt::MatchFixedString);
      maker >= 0) {
    manufacturer_->setCurrentIndex(maker);
  }
  // The models are refilled for whichever maker is current now, whether or not the record's maker
  // was found.
  FillModels(manufacturer_->currentText().toStdString());
  if (const int model = model_->findText(Q(f.model), Qt::MatchFixedString); model >= 0) {
    model_->setCurrentIndex(model);
  }
  // The period is kept for Fields, which returns it when no choice is selected.
  loadedRefresh_ = f.refreshMs;
  if (const int choice = refresh_->findData(f.refreshMs); choice >= 0) {
    refresh_->setCurrentIndex(choice);
  }
  ShowCameraName();
  authorization_->setChecked(f.authorization);
  login_->setText(Q(f.login));
  password_->setText(Q(f.password));
  login_->setEnabled(f.authorization);
  password_->setEnabled(f.authorization);
  loading_ = false;
  // Hints run after loading_ is cleared, from the fields as they now stand.
  ShowHints();
}

void IpCameraWindow::ShowCameraName() {
  cameraName_->setText(Q(form_.Tag() + ShownCameraName(form_.Name())));
  // The picture address the last test found, which the record keeps.
  std::string found = Text("ip_foundPath");
  // The found path replaces the first "%1" in the text; without one, the text stays as it is. The
  // label is shown only when a path exists.
  if (const size_t mark = found.find("%1"); mark != std::string::npos) {
    found.replace(mark, 2, form_.FoundPath());
  }
  foundPath_->setText(Q(found));
  foundPath_->setVisible(!form_.FoundPath().empty());
}

void IpCameraWindow::TestAndSave() {
  const IpCameraFields fields = Fields();
  // The form builds its address list from these fields before the record is taken from it.
  form_.BuildAddressList(fields);
  const IpCameraRecord record = form_.GetRecord(fields);
  state_.SetListening(true);
  state_.Take();  // nothing of an earlier test counts
  if (send_) send_(camera_test::StartCommand(IpCameraRecordText(record)));
  // On the heap as the window's child: when the window goes while the test runs (every tool window
  // is closed when the service stops), the test window goes with it.
  auto* dialog = new IpCameraTestDialog(this, state_, send_);
  dialog->StartTest();
  // The modal test runs a nested event loop in which this window may be deleted; the guard ends
  // here without touching members.
  QPointer<IpCameraWindow> self(this);
  const bool save = runTest_(*dialog);
  if (!self) return;
  // The view is copied first, because it belongs to the dialog's progress and goes with the
  // dialog.
  const CameraTestProgress::View view = dialog->Progress().view();
  delete dialog;
  if (!save) return;
  // The saved record takes the picture path and result text the test reported.
  const IpCameraRecord saved = form_.RecordToSave(fields, view.foundPath, view.resultText);
  // Before the record: writing the record restarts the service, which reads both.
  const std::string subStream = form_.SubStreamToSave(fields);
  store_.WriteSubStream(saved.name, subStream);
  subStream_->setText(Q(subStream));
  // The form is reloaded from the saved record, so the window shows what was stored, including the
  // found path.
  ShowFields(form_.LoadRecord(saved));
  // The form still tells whether the record is a new camera: a new one is added, an existing one
  // is overwritten.
  const bool added = form_.NewCamera();
  if (added) {
    store_.Add(saved);
  } else {
    store_.Write(saved);
  }
  // The saved callback is optional and learns whether the camera was added.
  if (saved_) saved_(saved, added);
  hide();
}

void IpCameraWindow::keyPressEvent(QKeyEvent* event) {
  // Escape closes the window with close(); every other key goes to ToolDialog.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  ToolDialog::keyPressEvent(event);
}

void IpCameraWindow::showEvent(QShowEvent* event) {
  ToolDialog::showEvent(event);
  // Each time the window opens, typing starts in the address field.
  address_->setFocus();
}

}  // namespace orvane
