/*
 * Builds the general page and keeps it in step with the general options read for the given
 * executable. The constructor loads `loaded_` first, builds the language, start-up, update,
 * storage and gallery groups, fills them from `loaded_`, and only then connects the handlers.
 * `Shown()` reads the controls back into a `GeneralOptions`, which `IsModified`, `Validate` and
 * `Save` each compare with `loaded_`. Number boxes keep their last accepted value in a "number"
 * property, and `Shown()` reads that property rather than the text. Picking a language switches
 * the program at once; `ApplyTexts` then refills every caption, the language list included.
 */
#include "options/gui/general_options_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "options/language_choice.h"
#include "platform/no_case.h"
#include "widgets/elided_label.h"
#include "widgets/language_switch.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

// Pads a text with one space on each side; only the language and start-up group titles use it.
QString Spaced(const char* key) {
  return " " + Q(Text(key)) + " ";
}

// Reads the box's stored "number" property, which is the last accepted value and not the text
// being typed; a box without the property gives 0.
int NumberOf(const QLineEdit* box) {
  return box->property("number").toInt();
}

// A folder path asks for this much room; a longer one is shortened in the middle on screen (the
// whole path stays its text and its tool tip), so it never widens the dialog.
constexpr int kPathWidth = 200;

}  // namespace

// The validator accepts zero to three digits, so the text can go empty while typing. The first
// value is clamped into range before it is stored: with min 1, max 30 and a loaded 45, the box
// shows 30.
QLineEdit* GeneralOptionsPage::NumberBox(int min, int max, int value) {
  auto* box = new QLineEdit(this);
  box->setFixedWidth(48);
  box->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,3}"), box));
  box->setProperty("number", std::clamp(value, min, max));
  box->setText(QString::number(NumberOf(box)));
  // Leaving the box keeps the number in its range, or the previous one when it is no number.
  connect(box, &QLineEdit::editingFinished, box, [box, min, max] {
    // The stored number goes in as the fallback, so an empty or unusable text gives back the value
    // the box had before.
    const int number = EditedNumber(box->text().toStdString(), NumberOf(box), min, max);
    box->setProperty("number", number);
    // The property and the text are written together, so what is shown always matches what
    // `NumberOf` returns.
    box->setText(QString::number(number));
  });
  return box;
}

GeneralOptionsPage::GeneralOptionsPage(const QString& title, std::string executable,
                                       QWidget* parent)
    : OptionsPageBase(title, parent), executable_(std::move(executable)) {
  // This has to run before the `Build*` calls, because the storage and gallery builders seed their
  // number boxes from `loaded_`.
  loaded_ = LoadGeneralOptions(executable_);

  BuildLanguageGroup();
  BuildSwitchGroups();
  BuildStorageGroup();
  BuildGalleryGroup();

  // The start-up and update switches one above the other: side by side, the longer texts of some
  // languages ("Orvane bei meiner Anmeldung starten") did not fit the dialog's width.
  auto* layout = new QVBoxLayout(Content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(languageGroup_);
  layout->addWidget(startupGroup_);
  layout->addWidget(updatesGroup_);
  layout->addWidget(storageGroup_);
  layout->addWidget(galleryGroup_);
  // The stretch holds the groups at the top when the page is taller than they need.
  layout->addStretch();

  // The controls are set before any `connect` below, so filling them runs none of the handlers.
  ShowAutostart();
  autoCheck_->setChecked(loaded_.autoCheck);
  // A stored limit of 0 means no limit: the box is left clear, and `Shown()` writes 0 back while
  // it stays clear.
  storageGbCheck_->setChecked(loaded_.storageGb != 0);
  SetStorageFolder(Q(loaded_.storageFolder));
  gallery_->setChecked(loaded_.galleryEnabled);
  SetGalleryFolder(Q(loaded_.galleryFolder));
  // `toggled` is not connected yet, so the enabled state of the limit controls is set here by
  // hand.
  UpdateLimitControls();

  // Only a pick by the user switches; refilling the list on a language change does not.
  connect(language_, &QComboBox::activated, this, &GeneralOptionsPage::LanguagePicked);
  connect(storageGbCheck_, &QCheckBox::toggled, this, &GeneralOptionsPage::UpdateLimitControls);
  // Once the user ticks or clears a grey box, it has only those two states again.
  connect(autostart_, &QCheckBox::stateChanged, this, [this](int state) {
    // A grey box is left as it is. The `isTristate` test makes the rest run only once, on the
    // first click after grey; after that the box is two-state and the tooltip explaining the
    // unreadable entry goes.
    if (state == Qt::PartiallyChecked || !autostart_->isTristate()) return;
    autostart_->setTristate(false);
    autostart_->setToolTip(QString());
  });
  // The label passed in tells `ChooseFolder` which folder setter to call.
  connect(storageDirButton_, &QPushButton::clicked, this,
          [this] { ChooseFolder(storageDir_, "VideoStorageCaptionDlg"); });
  connect(galleryDirButton_, &QPushButton::clicked, this,
          [this] { ChooseFolder(galleryDir_, "gallery_caption_folder_dlg"); });
  // Must come after `ShowAutostart`, because `ApplyTexts` sets the autostart tooltip only while
  // the box is grey.
  ApplyTexts();
}

void GeneralOptionsPage::BuildLanguageGroup() {
  languageGroup_ = new QGroupBox(this);
  languageNote_ = new QLabel(languageGroup_);
  languageNote_->setWordWrap(true);
  language_ = new QComboBox(languageGroup_);
  auto* languageRow = new QHBoxLayout(languageGroup_);
  languageRow->addWidget(language_);
  // The note takes all spare width beside the combo box.
  languageRow->addWidget(languageNote_, 1);
}

// Start with the computer; check for updates.
void GeneralOptionsPage::BuildSwitchGroups() {
  startupGroup_ = new QGroupBox(this);
  autostart_ = new QCheckBox(startupGroup_);
  (new QVBoxLayout(startupGroup_))->addWidget(autostart_);

  updatesGroup_ = new QGroupBox(this);
  autoCheck_ = new QCheckBox(updatesGroup_);
  (new QVBoxLayout(updatesGroup_))->addWidget(autoCheck_);
}

// How long and how much is recorded, and where.
void GeneralOptionsPage::BuildStorageGroup() {
  storageGroup_ = new QGroupBox(this);
  storeFor_ = new QLabel(this);
  storageDays_ = NumberBox(kMinDays, kMaxDays, loaded_.storageDays);
  storageDaysUnit_ = new QLabel(this);
  storageGbCheck_ = new QCheckBox(this);
  // No limit shows the smallest one, ready to be switched on.
  storageGb_ = NumberBox(kMinGb, kMaxGb, loaded_.storageGb);
  storageGbUnit_ = new QLabel(this);
  storageDirTitle_ = new QLabel(this);
  storageDir_ = new ElidedLabel(Qt::ElideMiddle, kPathWidth, this);
  storageDirButton_ = new QPushButton("...", this);
  storageDirButton_->setFixedWidth(28);
  auto* storage = new QGridLayout(storageGroup_);
  storage->addWidget(storeFor_, 0, 0);
  storage->addWidget(storageDays_, 0, 1);
  storage->addWidget(storageDaysUnit_, 0, 2);
  storage->addWidget(storageGbCheck_, 1, 0);
  storage->addWidget(storageGb_, 1, 1);
  storage->addWidget(storageGbUnit_, 1, 2);
  storage->addWidget(storageDirTitle_, 2, 0);
  // The path label spans columns 1 to 3. Column 3 is the only stretching one, so the label takes
  // the spare width and the button in column 4 stays at the right edge.
  storage->addWidget(storageDir_, 2, 1, 1, 3);
  storage->addWidget(storageDirButton_, 2, 4);
  storage->setColumnStretch(3, 1);
}

// The gallery of pictures taken now and then: on or off, how long, how often, where.
void GeneralOptionsPage::BuildGalleryGroup() {
  galleryGroup_ = new QGroupBox(this);
  gallery_ = new QCheckBox(this);
  galleryFor_ = new QLabel(this);
  galleryDays_ = NumberBox(kMinDays, kMaxDays, loaded_.galleryDays);
  galleryDaysUnit_ = new QLabel(this);
  galleryEvery_ = new QLabel(this);
  galleryInterval_ = NumberBox(kMinGalleryInterval, kMaxGalleryInterval, loaded_.galleryInterval);
  galleryIntervalUnit_ = new QLabel(this);
  galleryDirTitle_ = new QLabel(this);
  galleryDir_ = new ElidedLabel(Qt::ElideMiddle, kPathWidth, this);
  galleryDirButton_ = new QPushButton("...", this);
  galleryDirButton_->setFixedWidth(28);
  auto* galleryGrid = new QGridLayout(galleryGroup_);
  // The on/off box spans all five columns above the gallery's rows.
  galleryGrid->addWidget(gallery_, 0, 0, 1, 5);
  galleryGrid->addWidget(galleryFor_, 1, 0);
  galleryGrid->addWidget(galleryDays_, 1, 1);
  galleryGrid->addWidget(galleryDaysUnit_, 1, 2);
  galleryGrid->addWidget(galleryEvery_, 2, 0);
  galleryGrid->addWidget(galleryInterval_, 2, 1);
  galleryGrid->addWidget(galleryIntervalUnit_, 2, 2);
  galleryGrid->addWidget(galleryDirTitle_, 3, 0);
  galleryGrid->addWidget(galleryDir_, 3, 1, 1, 3);
  galleryGrid->addWidget(galleryDirButton_, 3, 4);
  galleryGrid->setColumnStretch(3, 1);
}

// Grey when the entry could not be read: neither on nor off is known.
void GeneralOptionsPage::ShowAutostart() {
  const bool unknown = loaded_.autostart == AutostartChoice::kUnknown;
  autostart_->setTristate(unknown);
  autostart_->setCheckState(unknown                                     ? Qt::PartiallyChecked
                            : loaded_.autostart == AutostartChoice::kOn ? Qt::Checked
                                                                        : Qt::Unchecked);
}

// Rebuilds the list in the current language's own names and selects the current entry. The group
// is hidden when `OffersLanguageChoice` says there is nothing to pick. `ApplyTexts` calls this, so
// a language switch rebuilds the list too.
void GeneralOptionsPage::FillLanguages() {
  const std::vector<std::string> languages = L10n().LanguageNames();
  const LanguageChoices choices = MakeLanguageChoices(
      languages,
      OwnLanguageNames(languages,
                       [](const std::string& language) { return L10n().DisplayNamesIn(language); }),
      L10n().CurrentLanguage());
  // Silences the combo box from here to the end of the function, while it is cleared and refilled.
  const QSignalBlocker block(language_);
  language_->clear();
  for (const std::string& entry : choices.entries) language_->addItem(Q(entry));
  language_->setCurrentIndex(choices.current);
  languageGroup_->setVisible(OffersLanguageChoice(choices));
}

void GeneralOptionsPage::LanguagePicked(int index) {
  const std::vector<std::string> languages = L10n().LanguageNames();
  // Picking the language already in use does nothing. The bounds test keeps an out-of-range index
  // from reaching `languages`.
  if (index >= 0 && index < static_cast<int>(languages.size()) &&
      EqualNoCase(languages[index], L10n().CurrentLanguage())) {
    return;
  }
  // The file may have lost the language since the list was made: switching to it would blank
  // every text.
  const std::string language = LanguageOfEntry(languages, index, L10n().LanguageNamesInFile());
  std::string error;
  // Every window, this page included, applies the new texts before this returns.
  if (language.empty() || !SwitchLanguage(language, error)) {
    // Refilling puts the selection back on the current language before the warning shows.
    FillLanguages();
    MessageBoxes::Warning(this, Q(Text("lng_6")));
    language_->setFocus();
    return;
  }
  // The switch went through but left a message, which is shown under the generic warning text.
  if (!error.empty()) MessageBoxes::Warning(this, Q(Text("set_9") + "\n" + error));
}

// The size box and its unit label follow the limit box together.
void GeneralOptionsPage::UpdateLimitControls() {
  storageGb_->setEnabled(storageGbCheck_->isChecked());
  storageGbUnit_->setEnabled(storageGbCheck_->isChecked());
}

void GeneralOptionsPage::ChooseFolder(QLabel* target, const char* titleKey) {
  const QString folder = MessageBoxes::BrowseFolder(this, Q(Text(titleKey)));
  // An empty result means the picker was cancelled, so the shown folder is kept.
  if (folder.isEmpty()) return;
  const QString shown = Q(WithoutTrailingSlash(folder.toStdString()));
  // Any label other than `storageDir_` is treated as the gallery folder.
  if (target == storageDir_) {
    SetStorageFolder(shown);
  } else {
    SetGalleryFolder(shown);
  }
}

void GeneralOptionsPage::SetStorageFolder(const QString& folder) {
  storageDir_->setText(folder);
}

void GeneralOptionsPage::SetGalleryFolder(const QString& folder) {
  galleryDir_->setText(folder);
}

// Runs at construction and after every language switch.
void GeneralOptionsPage::ApplyTexts() {
  languageGroup_->setTitle(Spaced("lng_3"));
  languageNote_->setText(Q(Text("lng_4")));
  FillLanguages();
  startupGroup_->setTitle(Spaced("set_12"));
  autostart_->setText(Q(Text("set_13")));
  // The tooltip is only set while the box is grey, and it adds the stored reason the entry could
  // not be read.
  if (autostart_->checkState() == Qt::PartiallyChecked) {
    autostart_->setToolTip(Q(Text("set_autostartUnreadable") + "\n" + loaded_.autostartError));
  }
  storageGroup_->setTitle(Q(Text("VideoStorageSettings")));
  storeFor_->setText(Q(Text("StoreRecordsFor")));
  storageDaysUnit_->setText(Q(Text("DayS")));
  storageGbCheck_->setText(Q(Text("LimitDiscVolumeForRecording")));
  storageGbUnit_->setText(Q(Text("Gb")));
  storageDirTitle_->setText(Q(Text("DirectoryForRecords")));
  updatesGroup_->setTitle(Q(Text("Updates")));
  autoCheck_->setText(Q(Text("updatesAutomaticCheck")));
  galleryGroup_->setTitle(Q(Text("gallery_settings")));
  gallery_->setText(Q(Text("gallery_enabled")));
  galleryFor_->setText(Q(Text("gallery_store_for")));
  galleryDaysUnit_->setText(Q(Text("gallery_store_days")));
  galleryEvery_->setText(Q(Text("gallery_storage_interval")));
  galleryIntervalUnit_->setText(Q(Text("gallery_stotage_interval_min")));
  galleryDirTitle_->setText(Q(Text("gallery_folder")));
}

GeneralOptions GeneralOptionsPage::Shown() const {
  GeneralOptions o;
  // A box left grey maps back to `kUnknown`, so an unread autostart entry is handed on as unknown
  // and not as off.
  o.autostart = autostart_->checkState() == Qt::PartiallyChecked ? AutostartChoice::kUnknown
                : autostart_->isChecked()                        ? AutostartChoice::kOn
                                                                 : AutostartChoice::kOff;
  o.autoCheck = autoCheck_->isChecked();
  // Both folders lose any trailing slash here, whether they came from the picker or from the
  // loaded options.
  o.storageFolder = WithoutTrailingSlash(storageDir_->text().toStdString());
  o.storageDays = NumberOf(storageDays_);
  // A clear limit box gives 0 whatever number its size box holds.
  o.storageGb = storageGbCheck_->isChecked() ? NumberOf(storageGb_) : 0;
  o.galleryEnabled = gallery_->isChecked();
  o.galleryDays = NumberOf(galleryDays_);
  o.galleryInterval = NumberOf(galleryInterval_);
  o.galleryFolder = WithoutTrailingSlash(galleryDir_->text().toStdString());
  return o;
}

bool GeneralOptionsPage::IsModified() {
  return GeneralModified(loaded_, Shown());
}

bool GeneralOptionsPage::Validate(QWidget*& control, QString& message) {
  control = nullptr;
  // A language entry that is not the current language must still be in the language file.
  const int entry = language_->currentIndex();
  const std::vector<std::string> languages = L10n().LanguageNames();
  const bool current = entry >= 0 && entry < static_cast<int>(languages.size()) &&
                       EqualNoCase(languages[entry], L10n().CurrentLanguage());
  // An index of -1 (an empty list) skips this check. Only a non-current entry is looked up in the
  // file.
  if (entry >= 0 && !current &&
      LanguageOfEntry(languages, entry, L10n().LanguageNamesInFile()).empty()) {
    message = Q(Text("lng_6"));
    control = language_;
    return false;
  }
  const GeneralProblem problem = ValidateGeneral(loaded_, Shown());
  // The message is set even when there is no problem.
  message = Q(problem.message);
  switch (problem.field) {
    case GeneralProblem::kNone:
      return true;
    case GeneralProblem::kStorageFolder:
      // Folder problems point at the picker button, since the folder itself is shown in a label
      // that cannot be edited.
      control = storageDirButton_;
      break;
    case GeneralProblem::kStorageDays:
      control = storageDays_;
      break;
    case GeneralProblem::kStorageGb:
      control = storageGb_;
      break;
    case GeneralProblem::kGalleryFolder:
      control = galleryDirButton_;
      break;
    case GeneralProblem::kGalleryDays:
      control = galleryDays_;
      break;
    case GeneralProblem::kGalleryInterval:
      control = galleryInterval_;
      break;
  }
  return false;
}

bool GeneralOptionsPage::Save(bool& restartNeeded, QString& error) {
  std::string text;
  // `restartNeeded` and the error text come straight from `SaveGeneral`; the text is passed on
  // even when the save succeeds.
  const bool ok = SaveGeneral(loaded_, Shown(), executable_, restartNeeded, text);
  error = Q(text);
  return ok;
}

}  // namespace orvane
