/*
 * Builds the About box as a white band holding an optional logo beside five stacked labels, with
 * an OK button row below. The widgets are created without text; ApplyTexts fills them at
 * construction and again on every language change. An event filter catches a left click on the
 * link label and opens its text as an address. The dialog deletes itself when closed.
 */
#include "updates/gui/about_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "base/settings.h"
#include "base/shell.h"
#include "base/skin.h"
#include "updates/gui/window_look.h"
#include "updates/update_rules.h"
#include "widgets/window_helpers.h"

namespace orvane {

// The version line is formatted from abt_3 with the numbers of the program version. When
// version_advanced has text, it is appended after a space.
std::string AboutVersionText(const std::string& programVersion) {
  std::string text = FormatVersion(Text("abt_3"), VersionNumbers(programVersion));
  const std::string suffix = Text("version_advanced");
  if (!suffix.empty()) text += " " + suffix;
  return text;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent, SmallDialogFlags()) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(SkinIcon());

  QWidget* band = WhiteBand(this);
  logo_ = new QLabel(band);
  QPixmap logo;
  if (Skin().HasLogo()) {
    const std::string& bmp = Skin().LogoBmp();
    logo.loadFromData(reinterpret_cast<const uchar*>(bmp.data()), static_cast<uint>(bmp.size()),
                      "BMP");
  }
  // A missing or undecodable logo leaves the pixmap null. The label is then hidden, so the layout
  // gives it no room.
  if (logo.isNull()) {
    logo_->hide();
  } else {
    logo_->setPixmap(logo);
  }
  title_ = new QLabel(band);
  QFont titleFont = title_->font();
  // The title is 6 points larger than the default font, and bold.
  titleFont.setPointSize(titleFont.pointSize() + 6);
  titleFont.setBold(true);
  title_->setFont(titleFont);
  subtitle_ = new QLabel(band);
  version_ = new QLabel(band);
  copyright_ = new QLabel(band);
  link_ = new QLabel(band);
  // The link is a plain QLabel styled by hand (hand cursor, blue, underlined). Clicks on it reach
  // the event filter installed below.
  link_->setCursor(Qt::PointingHandCursor);
  QPalette linkPalette = link_->palette();
  linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 200));
  link_->setPalette(linkPalette);
  QFont linkFont = link_->font();
  linkFont.setUnderline(true);
  link_->setFont(linkFont);
  link_->installEventFilter(this);

  auto* texts = new QVBoxLayout;
  for (QLabel* label : {title_, subtitle_, version_, copyright_, link_}) texts->addWidget(label);
  texts->addStretch();
  auto* bandLayout = new QHBoxLayout(band);
  bandLayout->setContentsMargins(16, 16, 24, 16);
  bandLayout->setSpacing(16);
  bandLayout->addWidget(logo_, 0, Qt::AlignTop);
  bandLayout->addLayout(texts, 1);

  ok_ = new QPushButton(this);
  ok_->setDefault(true);
  // Closing triggers WA_DeleteOnClose, which frees the dialog.
  connect(ok_, &QPushButton::clicked, this, &QDialog::close);
  QHBoxLayout* buttons = ButtonRow();
  buttons->addWidget(ok_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(band);
  layout->addLayout(buttons);
  ApplyTexts();
}

void AboutDialog::ApplyTexts() {
  setWindowTitle(TitleText(Text("abt_2")));
  title_->setText(Q(Text("abt_product")));
  subtitle_->setText(Q(Text("abt_product2")));
  version_->setText(Q(AboutVersionText(ProgramFileVersion())));
  copyright_->setText(Q(Text("abt_Copyright")));
  link_->setText(Q(Text("abt_url")));
  ok_->setText(Q(Text("btn_4")));
}

void AboutDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) ApplyTexts();
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == link_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // The label's visible text is the address that gets opened. Returning true consumes the click.
    OpenAddress(link_->text().toStdString());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void AboutDialog::showEvent(QShowEvent* event) {
  // Sizing runs on every show, before the base class shows the window.
  FitAndCentre(this, QSize(380, 0));
  QDialog::showEvent(event);
}

}  // namespace orvane
