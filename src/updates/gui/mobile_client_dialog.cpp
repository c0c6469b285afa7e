#include "updates/gui/mobile_client_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "base/shell.h"
#include "updates/gui/window_look.h"
#include "updates/update_rules.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

constexpr int kDefaultDevice = 1;  // iPhone
int rememberedDevice = kDefaultDevice;

struct Device {
  const char* nameKey;
  const char* textKey;
};
constexpr Device kDevices[] = {
    {ORVANE_TEXT_KEY("downlClient_BlackBerry"), ORVANE_TEXT_KEY("downlClient_BlackBerryText")},
    {ORVANE_TEXT_KEY("downlClient_iPhone"), ORVANE_TEXT_KEY("downlClient_iPhoneText")},
    {ORVANE_TEXT_KEY("downlClient_Java"), ORVANE_TEXT_KEY("downlClient_JavaText")},
    {ORVANE_TEXT_KEY("downlClient_Android"), ORVANE_TEXT_KEY("downlClient_AndroidText")},
};

}  // namespace

std::string MobileClientPage(const std::string& deviceText) {
  return "<html><head><style type=\"text/css\">body {margin: 0; padding: 0; font: 8pt arial; }"
         "</style></head><body>" +
         deviceText + "</body></html>";
}

int MobileClientDialog::RememberedDevice() {
  return rememberedDevice;
}

void MobileClientDialog::ForgetDevice() {
  rememberedDevice = kDefaultDevice;
}

MobileClientDialog::MobileClientDialog(QWidget* parent) : QDialog(parent, SmallDialogFlags()) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(SkinIcon());
  setModal(true);

  QWidget* band = WhiteBand(this);
  title_ = new QLabel(band);
  title_->setWordWrap(true);
  QFont titleFont = title_->font();
  titleFont.setPointSize(titleFont.pointSize() + 3);
  titleFont.setBold(true);
  title_->setFont(titleFont);
  picture_ = new QLabel(band);
  picture_->setPixmap(ThemeIcon("phone", "online.svg").pixmap(64, 64));
  select_ = new QLabel(band);
  devices_ = new QComboBox(band);
  page_ = new QTextBrowser(band);
  page_->setFrameShape(QFrame::NoFrame);
  page_->setOpenLinks(false);
  page_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  page_->setMinimumSize(360, 150);
  page_->document()->setDocumentMargin(0);
  // Links go to the browser, and only web addresses.
  connect(page_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
    const std::string address = url.toString().toStdString();
    if (IsWebAddress(address)) OpenAddress(address);
  });

  auto* choice = new QHBoxLayout;
  choice->addWidget(select_);
  choice->addWidget(devices_, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(title_);
  right->addLayout(choice);
  right->addWidget(page_, 1);
  auto* bandLayout = new QHBoxLayout(band);
  bandLayout->setContentsMargins(16, 16, 16, 16);
  bandLayout->setSpacing(16);
  bandLayout->addWidget(picture_, 0, Qt::AlignTop);
  bandLayout->addLayout(right, 1);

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

  ApplyTexts();
  connect(devices_, &QComboBox::currentIndexChanged, this, &MobileClientDialog::ShowDevice);
}

void MobileClientDialog::ApplyTexts() {
  setWindowTitle(TitleText(Text("doc_DownloadClient")));
  title_->setText(Q(Text("downlClient_Title")));
  select_->setText(Q(Text("downlClient_SelectDevice")));
  close_->setText(Q(Text("btn_9")));
  const QSignalBlocker quiet(devices_);
  devices_->clear();
  for (const Device& device : kDevices) devices_->addItem(Q(Text(device.nameKey)));
  devices_->setCurrentIndex(rememberedDevice);
  ShowDevice(rememberedDevice);
}

void MobileClientDialog::ShowDevice(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kDevices))) {
    page_->clear();
    return;
  }
  rememberedDevice = index;
  page_->setHtml(Q(MobileClientPage(Text(kDevices[index].textKey))));
}

void MobileClientDialog::showEvent(QShowEvent* event) {
  FitAndCentre(this, QSize(520, 320));
  QDialog::showEvent(event);
}

}  // namespace orvane
