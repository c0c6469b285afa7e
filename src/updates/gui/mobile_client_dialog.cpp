/*
 * Shows how to reach the cameras' viewer: a title, a column with a QR code and its address, and an
 * HTML page built from the viewer access state. Refresh reads that state into access_, and
 * ApplyTexts rebuilds the page and the QR column from it. Since the browser opens no links itself,
 * this class handles the page's links: the password link ends the dialog with kSetPassword, and an
 * address link puts that address into the QR code.
 */
#include "updates/gui/mobile_client_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "base/qr_code.h"
#include "updates/gui/qr_code_view.h"
#include "updates/gui/window_look.h"
#include "widgets/window_helpers.h"

namespace orvane {

MobileClientDialog::MobileClientDialog(QWidget* parent) : QDialog(parent, SmallDialogFlags()) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(SkinIcon());
  // Modal, and together with WA_DeleteOnClose the dialog frees itself after the user leaves it.
  setModal(true);

  QWidget* band = WhiteBand(this);
  title_ = new QLabel(band);
  title_->setWordWrap(true);
  QFont titleFont = title_->font();
  titleFont.setPointSize(titleFont.pointSize() + 3);
  titleFont.setBold(true);
  title_->setFont(titleFont);

  codeColumn_ = new QWidget(band);
  code_ = new QrCodeView(codeColumn_);
  codeAddress_ = new QLabel(codeColumn_);
  codeAddress_->setAlignment(Qt::AlignHCenter);
  codeAddress_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* codeLayout = new QVBoxLayout(codeColumn_);
  codeLayout->setContentsMargins(0, 0, 0, 0);
  codeLayout->addWidget(code_, 0, Qt::AlignHCenter);
  codeLayout->addWidget(codeAddress_);
  codeLayout->addStretch(1);

  page_ = new QTextBrowser(band);
  page_->setFrameShape(QFrame::NoFrame);
  // With automatic link opening off, clicks only reach anchorClicked, and the page never navigates
  // away.
  page_->setOpenLinks(false);
  page_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  page_->setMinimumSize(340, 240);
  page_->document()->setDocumentMargin(0);
  // The page's own links only: an address picks the QR code, the password link leaves the page
  // for the viewer password.
  connect(page_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    const std::string link = url.toString().toStdString();
    if (link == kPasswordLink) {
      done(kSetPassword);
    } else if (link.starts_with(kAddressLink)) {
      const std::string number = link.substr(kAddressLink.size());
      // The index must be 1 to 3 decimal digits, so stoul can neither throw nor overflow. For
      // example, kAddressLink followed by "2" shows the third address, while "12a" is ignored.
      // ShowAddress drops an index past the end.
      if (!number.empty() && number.size() < 4 &&
          number.find_first_not_of("0123456789") == std::string::npos) {
        ShowAddress(std::stoul(number));
      }
    }
  });

  auto* content = new QHBoxLayout;
  content->setSpacing(16);
  content->addWidget(codeColumn_, 0, Qt::AlignTop);
  content->addWidget(page_, 1);
  auto* bandLayout = new QVBoxLayout(band);
  bandLayout->setContentsMargins(16, 16, 16, 16);
  bandLayout->setSpacing(12);
  bandLayout->addWidget(title_);
  bandLayout->addLayout(content, 1);

  close_ = new QPushButton(this);
  close_->setDefault(true);
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
  QHBoxLayout* buttons = ButtonRow();
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(band, 1);
  layout->addLayout(buttons);

  Refresh();
}

void MobileClientDialog::Refresh() {
  access_ = ReadViewerAccess();
  ApplyTexts();
}

void MobileClientDialog::ApplyTexts() {
  setWindowTitle(TitleText(Text("doc_DownloadClient")));
  title_->setText(Q(Text("downlClient_Title")));
  close_->setText(Q(Text("btn_9")));
  page_->setHtml(Q(ViewerAccessPage(access_)));
  // The QR column is shown only when the state is kReady and there is at least one address. Each
  // ApplyTexts resets the code to the first address, undoing an earlier choice.
  const bool ready = access_.state == ViewerAccess::State::kReady && !access_.addresses.empty();
  codeColumn_->setVisible(ready);
  if (ready) ShowAddress(0);
}

void MobileClientDialog::ShowAddress(size_t index) {
  // An index past the end leaves the current code and address as they are.
  if (index >= access_.addresses.size()) return;
  const std::string& address = access_.addresses[index];
  code_->SetCode(MakeQrCode(address));
  codeAddress_->setText(Q(address));
}

void MobileClientDialog::showEvent(QShowEvent* event) {
  FitAndCentre(this, QSize(620, 380));
  QDialog::showEvent(event);
}

}  // namespace orvane
