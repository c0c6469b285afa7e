/*
 * Builds the borderless start-up account check window and forwards its events to a
 * RegistrationCheck object, which decides when the window closes and with what result. Showing the
 * window, worker messages, the Close button and Escape all go to that logic. CloseDialog ends the
 * dialog with the logic's checkResult(). The destructor calls Shutdown on the logic before the
 * owned object and the child widgets are destroyed.
 */
#include "account/gui/registration_check_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "base/l10n.h"

namespace orvane {

RegistrationCheckDialog::RegistrationCheckDialog(WebServiceState& webService, IProgramFrame& frame,
                                                 QWidget* parent)
    : AccountDialogBase(parent), webService_(webService) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // The logic gets this dialog and the frame by reference. It exists before the Close button's
  // handler is connected, so that handler never reaches a null logic_.
  logic_ = std::make_unique<RegistrationCheck>(webService, *this, frame);

  auto* link =
      MakeLink(ORVANE_TEXT_KEY("newreg_my_account"), [this] { return SignUpPage(webService_); });
  close_ = new QPushButton(ToQString(Text("newreg_close")), this);
  close_->setAutoDefault(false);
  // The Close button does not close the window itself. It asks the logic to quit, and the logic
  // closes the window through CloseDialog.
  connect(close_, &QPushButton::clicked, this, [this] { logic_->OnQuitRequest(); });

  auto* frameBox = new QFrame(this);
  frameBox->setFrameShape(QFrame::StyledPanel);
  auto* inner = new QVBoxLayout(frameBox);
  inner->addWidget(busy());
  auto* row = new QHBoxLayout;
  row->addWidget(link);
  // When the account service cannot be reached, its address may be what is wrong.
  row->addWidget(MakeConnectionLink());
  row->addStretch();
  row->addWidget(close_);
  inner->addLayout(row);
  inner->addWidget(statusBar());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frameBox);
  setMinimumSize(324, 96);
}

RegistrationCheckDialog::~RegistrationCheckDialog() {
  // This runs before the QWidget base destructor deletes the child widgets, so Shutdown still sees
  // a complete dialog.
  logic_->Shutdown();
}

void RegistrationCheckDialog::showEvent(QShowEvent* event) {
  AccountDialogBase::showEvent(event);
  logic_->OnShow();
}

void RegistrationCheckDialog::OnWorkerMessage(uint32_t, int result, int outcome) {
  logic_->OnWorkerResult(result, outcome);
}

void RegistrationCheckDialog::CloseDialog() {
  done(logic_->checkResult());
}

void RegistrationCheckDialog::reject() {
  logic_->OnQuitRequest();
}

}  // namespace orvane
