#pragma once

#include <string>

#include "options/general_options.h"
#include "widgets/options_page_base.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

// The general page of the options dialog: the language (shown when the language file holds more
// than one), autostart, automatic update check, video storage and the picture gallery. Picking a
// language switches the whole program to it at once and stores it; Save does not touch it.
class GeneralOptionsPage : public OptionsPageBase {
  Q_OBJECT

 public:
  GeneralOptionsPage(const QString& title, std::string executable, QWidget* parent = nullptr);

  void ApplyTexts() override;
  bool Validate(QWidget*& control, QString& message) override;
  bool Save(bool& restartNeeded, QString& error) override;
  bool IsModified() override;

  // What the controls show now.
  GeneralOptions Shown() const;
  // Shows a folder as chosen in the picker (tests use it instead of the picker).
  void SetStorageFolder(const QString& folder);
  void SetGalleryFolder(const QString& folder);

  QGroupBox* LanguageGroup() const { return languageGroup_; }
  QComboBox* LanguageBox() const { return language_; }
  QCheckBox* AutostartBox() const { return autostart_; }
  QCheckBox* UpdateBox() const { return autoCheck_; }
  QLineEdit* StorageDaysBox() const { return storageDays_; }
  QCheckBox* StorageLimitBox() const { return storageGbCheck_; }
  QLineEdit* StorageGbBox() const { return storageGb_; }
  QLabel* StorageFolderLabel() const { return storageDir_; }
  QPushButton* StorageFolderButton() const { return storageDirButton_; }
  QCheckBox* GalleryBox() const { return gallery_; }
  QLineEdit* GalleryDaysBox() const { return galleryDays_; }
  QLineEdit* GalleryIntervalBox() const { return galleryInterval_; }
  QLabel* GalleryFolderLabel() const { return galleryDir_; }

 private:
  void BuildLanguageGroup();
  void BuildSwitchGroups();
  void BuildStorageGroup();
  void BuildGalleryGroup();
  QLineEdit* NumberBox(int min, int max, int value);
  void UpdateLimitControls();
  void ShowAutostart();
  void ChooseFolder(QLabel* target, const char* titleKey);
  void FillLanguages();
  void LanguagePicked(int index);

  std::string executable_;
  GeneralOptions loaded_;
  QGroupBox* languageGroup_;
  QLabel* languageNote_;
  QComboBox* language_;
  QGroupBox* startupGroup_;
  QCheckBox* autostart_;
  QGroupBox* updatesGroup_;
  QCheckBox* autoCheck_;
  QGroupBox* storageGroup_;
  QLabel* storeFor_;
  QLineEdit* storageDays_;
  QLabel* storageDaysUnit_;
  QCheckBox* storageGbCheck_;
  QLineEdit* storageGb_;
  QLabel* storageGbUnit_;
  QLabel* storageDirTitle_;
  QLabel* storageDir_;
  QPushButton* storageDirButton_;
  QGroupBox* galleryGroup_;
  QCheckBox* gallery_;
  QLabel* galleryFor_;
  QLineEdit* galleryDays_;
  QLabel* galleryDaysUnit_;
  QLabel* galleryEvery_;
  QLineEdit* galleryInterval_;
  QLabel* galleryIntervalUnit_;
  QLabel* galleryDirTitle_;
  QLabel* galleryDir_;
  QPushButton* galleryDirButton_;
};

}  // namespace orvane
