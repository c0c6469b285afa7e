#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "base/l10n.h"
#include "base/mqtt_settings.h"
#include "base/proxy_settings.h"
#include "base/settings.h"
#include "base/settings_catalogue.h"
#include "options/gui/connection_options_page.h"
#include "options/gui/general_options_page.h"
#include "options/gui/log_options_page.h"
#include "options/gui/mqtt_options_page.h"
#include "options/gui/options_dialog.h"
#include "support/temp_dir.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {
namespace {

class OptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", config_.str().c_str(), 1);
    InitFolders();
    ResetL10n();
    MessageBoxes::SetTestMode(true);
    MessageBoxes::ClearTestState();
  }
  void TearDown() override {
    if (dialog_) dialog_->CloseWithoutAsking();
    Flush();
    MessageBoxes::SetTestMode(false);
  }
  static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  OptionsDialog* Open(bool working) {
    OptionsDialog::Links links;
    links.restartService = [this] { ++restarts_; };
    links.sendCommand = [this](const std::string& c) { commands_.push_back(c); };
    links.executable = "/opt/orvane/orvane";
    dialog_ = new OptionsDialog(nullptr, working, links);
    dialog_->show();
    return dialog_;
  }
  template <class P>
  P* PageOf(OptionsDialog::PageKind kind) {
    EXPECT_TRUE(dialog_->SelectPage(kind));
    QCoreApplication::processEvents();  // lays the new page out, so clicks land on its controls
    return dynamic_cast<P*>(dialog_->Page(kind));
  }
  // Check boxes and radio buttons take clicks on their mark and text only: click the mark.
  static void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }
  static void Type(QLineEdit* box, const QString& text) {
    box->clear();
    QTest::keyClicks(box, text);
    emit box->editingFinished();
  }

  test::IsolatedEnvironment env_;
  test::TempDir config_;
  QPointer<OptionsDialog> dialog_;
  int restarts_ = 0;
  std::vector<std::string> commands_;
};

TEST_F(OptionsDialogTest, TheTreeHoldsEveryPageOnlyInTheWorkingState) {
  Open(false);
  ASSERT_EQ(dialog_->Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(dialog_->Tree()->topLevelItem(0)->text(0), Q(Text("set_15")));
  EXPECT_NE(dynamic_cast<ConnectionOptionsPage*>(dialog_->Page(OptionsDialog::kConnection)),
            nullptr);
  EXPECT_FALSE(dialog_->SelectPage(OptionsDialog::kGeneral));
  dialog_->CloseWithoutAsking();
  Flush();
  EXPECT_TRUE(dialog_.isNull());

  Open(true);
  QStringList nodes;
  for (int i = 0; i < dialog_->Tree()->topLevelItemCount(); ++i)
    nodes << dialog_->Tree()->topLevelItem(i)->text(0);
  EXPECT_EQ(nodes, (QStringList{Q(Text("set_21")), Q(Text("set_15")), Q(Text("mqtt_node")),
                                Q(Text("set_16")), Q(Text("log_11"))}));
  // Pages are made when first chosen; the first node is chosen at opening.
  EXPECT_NE(dialog_->Page(OptionsDialog::kGeneral), nullptr);
  EXPECT_EQ(dialog_->Page(OptionsDialog::kLog), nullptr);
  EXPECT_NE(PageOf<LogOptionsPage>(OptionsDialog::kLog), nullptr);
}

TEST_F(OptionsDialogTest, SavingStorageAndProxyWritesTheKeysAndAsksForOneRestart) {
  const std::string folder = env_.appdata().str() + "/records";
  Open(true);
  auto* general = PageOf<GeneralOptionsPage>(OptionsDialog::kGeneral);
  ASSERT_NE(general, nullptr);
  // Typing past the range and leaving the box keeps the number in it; letters cannot be typed.
  Type(general->StorageDaysBox(), "400");
  EXPECT_EQ(general->StorageDaysBox()->text(), "365");
  Type(general->StorageDaysBox(), "ab");
  EXPECT_EQ(general->StorageDaysBox()->text(), "365");
  MessageBoxes::QueueFileAnswer(QString::fromStdString(folder + "/"));
  QTest::mouseClick(general->StorageFolderButton(), Qt::LeftButton);
  EXPECT_EQ(general->StorageFolderLabel()->text().toStdString(), folder);

  auto* connection = PageOf<ConnectionOptionsPage>(OptionsDialog::kConnection);
  ASSERT_NE(connection, nullptr);
  EXPECT_FALSE(connection->ProxyHostBox()->isEnabled());
  Click(connection->ProxyBox());
  EXPECT_TRUE(connection->ProxyHostBox()->isEnabled());
  EXPECT_FALSE(connection->UserNameBox()->isEnabled());
  Click(connection->AuthBox());
  EXPECT_TRUE(connection->UserNameBox()->isEnabled());
  Type(connection->ProxyHostBox(), "127.0.0.1");
  Type(connection->ProxyPortBox(), "3128x9");  // digits only, five at most
  EXPECT_EQ(connection->ProxyPortBox()->text(), "31289");
  Type(connection->ProxyPortBox(), "3128");
  Type(connection->UserNameBox(), "ann");
  Type(connection->PasswordBox(), "pw");

  EXPECT_FALSE(dialog_->SaveButton()->isEnabled());
  dialog_->UpdateSaveButton();
  ASSERT_TRUE(dialog_->SaveButton()->isEnabled());
  QTest::mouseClick(dialog_->SaveButton(), Qt::LeftButton);
  Flush();
  EXPECT_TRUE(dialog_.isNull());
  EXPECT_TRUE(MessageBoxes::History().size() == 1);  // only the folder picker
  EXPECT_EQ(restarts_, 1);
  EXPECT_EQ(ReadSetting(cfg::kVideoDir), folder + "/");
  EXPECT_EQ(ReadSetting(cfg::kExpireDays), 365);
  bool valid = false;
  ProxyInfo proxy = ReadProxySettings(&valid);
  EXPECT_TRUE(valid && proxy.use && proxy.authenticate);
  EXPECT_EQ(proxy.host + ":" + std::to_string(proxy.port), "127.0.0.1:3128");
  EXPECT_EQ(proxy.userName + "/" + proxy.password, "ann/pw");
}

TEST_F(OptionsDialogTest, PickingALanguageSwitchesEveryOpenWindowAtOnceAndSaveKeepsIt) {
  ASSERT_EQ(L10n().CurrentLanguage(), "English");
  const QLocale before;
  ConnectionOptionsPage otherWindow("other");  // a second top-level window
  otherWindow.show();
  Open(true);
  auto* connection = PageOf<ConnectionOptionsPage>(OptionsDialog::kConnection);
  auto* general = PageOf<GeneralOptionsPage>(OptionsDialog::kGeneral);
  ASSERT_TRUE(general && connection);
  QComboBox* box = general->LanguageBox();
  EXPECT_TRUE(general->LanguageGroup()->isVisible());
  // Every language is named in itself, so a reader finds their own whatever language is shown.
  const QStringList ownNames = {"English", "Deutsch", "Français", "Русский", "Nederlands"};
  ASSERT_EQ(box->count(), 5);
  for (int i = 0; i < box->count(); ++i) EXPECT_EQ(box->itemText(i), ownNames[i]);
  EXPECT_EQ(box->currentText(), "English");

  box->setFocus();
  QTest::keyClick(box, Qt::Key_Down);  // the user picks the next entry, German

  EXPECT_EQ(L10n().CurrentLanguage(), "German");
  EXPECT_EQ(ReadSetting(cfg::kLanguage), "German");
  EXPECT_EQ(QLocale().language(), QLocale::German);  // day names and dates follow
  EXPECT_EQ(dialog_->windowTitle(), "Optionen");
  EXPECT_EQ(dialog_->Tree()->topLevelItem(0)->text(0), "Allgemein");
  EXPECT_EQ(dialog_->SaveButton()->text(), "Speichern");
  EXPECT_EQ(general->TitleLabel()->text(), "Allgemein");
  EXPECT_EQ(connection->TitleLabel()->text(), "Verbindung");
  EXPECT_EQ(general->LanguageGroup()->title(), " Sprache ");
  EXPECT_EQ(general->UpdateBox()->text(), "Automatisch nach Updates suchen");
  // The list keeps its own-language names and shows the chosen one.
  ASSERT_EQ(box->count(), 5);
  EXPECT_EQ(box->currentIndex(), 1);
  for (int i = 0; i < box->count(); ++i) EXPECT_EQ(box->itemText(i), ownNames[i]);
  EXPECT_EQ(otherWindow.ProxyBox()->text(), "Über einen HTTP-Proxy verbinden");
  // Longer texts get the room they need: the dialog grows rather than cutting them.
  QCoreApplication::processEvents();
  for (QCheckBox* box : {general->AutostartBox(), general->UpdateBox()})
    EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
  // The pick is a change the dialog can keep: Save comes on and keeps the language.
  dialog_->UpdateSaveButton();
  EXPECT_TRUE(dialog_->SaveButton()->isEnabled());
  EXPECT_TRUE(MessageBoxes::History().empty());
  QPointer<OptionsDialog> dialog = dialog_;
  dialog_->SaveClicked();
  Flush();
  EXPECT_TRUE(dialog.isNull());
  EXPECT_EQ(L10n().CurrentLanguage(), "German");
  EXPECT_EQ(ReadSetting(cfg::kLanguage), "German");
  EXPECT_EQ(restarts_, 0);  // the language needs no restart of the service
  QLocale::setDefault(before);
}

// Cancel, Escape and the close box undo a language picked in the dialog, in every window and in
// the stored choice, as they drop any other unsaved change.
TEST_F(OptionsDialogTest, ClosingWithoutSaveGoesBackToTheLanguageItOpenedWith) {
  const QLocale before;
  ConnectionOptionsPage otherWindow("other");
  otherWindow.show();
  for (const bool cancelButton : {true, false}) {
    SCOPED_TRACE(cancelButton ? "Cancel" : "Escape, discarding");
    MessageBoxes::ClearTestState();
    Open(true);
    auto* general = PageOf<GeneralOptionsPage>(OptionsDialog::kGeneral);
    ASSERT_TRUE(general);
    QComboBox* box = general->LanguageBox();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);  // the last entry, Nederlands
    ASSERT_EQ(L10n().CurrentLanguage(), "Flemish");
    ASSERT_EQ(otherWindow.ProxyBox()->text(), "Verbinden via een HTTP-proxy");

    QPointer<OptionsDialog> dialog = dialog_;
    MessageBoxes::QueueAnswer(QMessageBox::Yes);  // yes, drop the changes
    if (cancelButton) {
      for (QPushButton* button : dialog_->findChildren<QPushButton*>()) {
        if (button->text() == Q(Text("btn_5"))) button->click();
      }
    } else {
      QTest::keyClick(dialog_, Qt::Key_Escape);
    }
    Flush();
    EXPECT_TRUE(dialog.isNull());
    dialog_ = nullptr;
    EXPECT_EQ(L10n().CurrentLanguage(), "English");
    EXPECT_EQ(ReadSetting(cfg::kLanguage), "English");
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_EQ(otherWindow.ProxyBox()->text(), "Connect through an HTTP proxy");
  }
  QLocale::setDefault(before);
}

// The language file lost a language while the panel ran (an update replaced it): picking that
// language keeps the current one and says why, instead of blanking every text.
TEST_F(OptionsDialogTest, ALanguageGoneFromTheFileIsRefused) {
  std::ifstream in(LanguageFilePath(), std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), {});
  const size_t german = whole.find("\n[German]\n");
  const size_t french = whole.find("\n[French]\n");
  ASSERT_TRUE(german != std::string::npos && french != std::string::npos);
  test::TempDir folder;
  folder.write("lang.ini", whole);
  L10n().Open((folder / "lang.ini").string());
  struct BackToTheProgramsFile {
    ~BackToTheProgramsFile() { ResetL10n(); }
  } back;

  Open(true);
  auto* general = PageOf<GeneralOptionsPage>(OptionsDialog::kGeneral);
  ASSERT_NE(general, nullptr);
  QComboBox* box = general->LanguageBox();
  ASSERT_EQ(box->currentIndex(), 0);
  folder.write("lang.ini", whole.substr(0, german) + whole.substr(french));
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Down);  // German, no longer in the file

  EXPECT_EQ(L10n().CurrentLanguage(), "English");
  EXPECT_EQ(ReadSetting(cfg::kLanguage), "");
  EXPECT_EQ(box->currentIndex(), 0);
  ASSERT_EQ(MessageBoxes::History().size(), 1u);
  EXPECT_EQ(MessageBoxes::History()[0].text, Q(Text("lng_6")));
  QWidget* control = nullptr;
  QString message;
  EXPECT_TRUE(general->Validate(control, message));

  // An entry left showing a language the file lost fails the check before saving.
  box->setCurrentIndex(1);
  EXPECT_FALSE(general->Validate(control, message));
  EXPECT_EQ(message, Q(Text("lng_6")));
  EXPECT_EQ(control, box);
}

// An autostart entry that cannot be read shows the box grey, with the reason in its tip, and
// counts as unchanged; a click gives it one of the two real states, and it never turns grey again.
TEST_F(OptionsDialogTest, AnUnreadableAutostartEntryShowsTheBoxGrey) {
  std::filesystem::create_directories(config_ / "autostart/orvane.desktop");
  Open(true);
  auto* general = PageOf<GeneralOptionsPage>(OptionsDialog::kGeneral);
  ASSERT_NE(general, nullptr);
  QCheckBox* box = general->AutostartBox();
  EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(box->toolTip().startsWith(Q(Text("set_autostartUnreadable"))))
      << box->toolTip().toStdString();
  EXPECT_FALSE(general->IsModified());
  const Qt::CheckState clicks[] = {Qt::Checked, Qt::Unchecked, Qt::Checked};
  for (Qt::CheckState expected : clicks) {
    Click(box);
    EXPECT_EQ(box->checkState(), expected);
  }
  EXPECT_TRUE(box->toolTip().isEmpty());
  EXPECT_TRUE(general->IsModified());

  // Saving the tick cannot replace a folder: the page says why (set_1).
  dialog_->SaveClicked();
  ASSERT_FALSE(MessageBoxes::History().empty());
  EXPECT_TRUE(MessageBoxes::History().back().text.startsWith(Q(Text("set_1"))))
      << MessageBoxes::History().back().text.toStdString();
}

TEST_F(OptionsDialogTest, AnInvalidPageKeepsTheDialogOpenOnItAndWritesNothing) {
  Open(true);
  auto* connection = PageOf<ConnectionOptionsPage>(OptionsDialog::kConnection);
  Click(connection->ProxyBox());
  Type(connection->ProxyHostBox(), "proxy.lan");
  Type(connection->ProxyPortBox(), "0");
  auto* general = PageOf<GeneralOptionsPage>(OptionsDialog::kGeneral);
  general->SetStorageFolder("/proc/records");
  dialog_->SaveClicked();
  ASSERT_FALSE(dialog_.isNull());
  ASSERT_EQ(MessageBoxes::History().size(), 1u);
  EXPECT_EQ(MessageBoxes::History()[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(MessageBoxes::History()[0].text.startsWith(Q(Text("set_storageFolderBad"))));
  EXPECT_EQ(dialog_->Tree()->currentItem()->text(0), Q(Text("set_21")));

  general->SetStorageFolder("");
  dialog_->SaveClicked();
  ASSERT_EQ(MessageBoxes::History().size(), 2u);
  EXPECT_EQ(MessageBoxes::History()[1].text, Q(Text("set_8")));
  EXPECT_EQ(dialog_->Tree()->currentItem()->text(0), Q(Text("set_15")));
  EXPECT_EQ(dialog_->focusWidget(), connection->ProxyPortBox());
  EXPECT_FALSE(std::filesystem::exists(SharedSettingsPath()));

  // After a Save that stopped, closing does not ask about the unsaved changes.
  dialog_->close();
  Flush();
  EXPECT_TRUE(dialog_.isNull());
  EXPECT_EQ(MessageBoxes::History().size(), 2u);
  EXPECT_EQ(restarts_, 0);
}

TEST_F(OptionsDialogTest, SavingTheMqttPageWritesTheLinkAndAsksForARestart) {
  config_.write("ca.pem", "-----BEGIN CERTIFICATE-----\n");
  const QString ca = QString::fromStdString((config_ / "ca.pem").string());
  Open(true);
  auto* mqtt = PageOf<MqttOptionsPage>(OptionsDialog::kMqtt);
  ASSERT_NE(mqtt, nullptr);
  // The broker's fields wait for the check box.
  EXPECT_FALSE(mqtt->EnabledBox()->isChecked());
  for (QWidget* w : std::initializer_list<QWidget*>{mqtt->UrlBox(), mqtt->CaFileButton(),
                                                    mqtt->PasswordBox(), mqtt->ClientIdBox()})
    EXPECT_FALSE(w->isEnabled());
  Click(mqtt->EnabledBox());
  EXPECT_TRUE(mqtt->UrlBox()->isEnabled() && mqtt->CaFileButton()->isEnabled());
  EXPECT_EQ(mqtt->TopicBox()->text(), "orvane");
  EXPECT_EQ(mqtt->DiscoveryBox()->text(), "homeassistant");
  EXPECT_EQ(mqtt->ClientIdBox()->placeholderText().toStdString(), DefaultMqttClientId());
  EXPECT_EQ(mqtt->PasswordBox()->echoMode(), QLineEdit::Password);

  Type(mqtt->UrlBox(), "http://broker.lan");
  MessageBoxes::QueueFileAnswer(ca);
  QTest::mouseClick(mqtt->CaFileButton(), Qt::LeftButton);
  EXPECT_EQ(mqtt->CaFileBox()->text(), ca);
  Type(mqtt->UserBox(), "ann");
  Type(mqtt->PasswordBox(), "s3cret");
  Type(mqtt->TopicBox(), "home/cams");
  Type(mqtt->DiscoveryBox(), "");

  // A wrong address keeps the dialog open on the page, with the focus in the address.
  dialog_->UpdateSaveButton();
  ASSERT_TRUE(dialog_->SaveButton()->isEnabled());
  dialog_->SaveClicked();
  ASSERT_FALSE(dialog_.isNull());
  ASSERT_EQ(MessageBoxes::History().size(), 2u);  // the file picker, then the warning
  EXPECT_EQ(MessageBoxes::History()[1].icon, QMessageBox::Warning);
  EXPECT_TRUE(MessageBoxes::History()[1].text.startsWith(Q(Text("mqtt_urlBad"))));
  EXPECT_EQ(dialog_->Tree()->currentItem()->text(0), Q(Text("mqtt_node")));
  EXPECT_EQ(dialog_->focusWidget(), mqtt->UrlBox());
  EXPECT_FALSE(std::filesystem::exists(SharedSettingsPath()));

  Type(mqtt->UrlBox(), "mqtts://broker.lan");
  QTest::mouseClick(dialog_->SaveButton(), Qt::LeftButton);
  Flush();
  EXPECT_TRUE(dialog_.isNull());
  EXPECT_EQ(MessageBoxes::History().size(), 2u);
  EXPECT_EQ(restarts_, 1);
  const MqttSettings saved = ReadMqttSettings();
  EXPECT_TRUE(saved.enabled);
  EXPECT_EQ(saved.url, "mqtts://broker.lan");
  EXPECT_EQ(saved.caFile, ca.toStdString());
  EXPECT_EQ(saved.user + "/" + saved.password, "ann/s3cret");
  EXPECT_EQ(saved.topic, "home/cams");
  EXPECT_EQ(saved.discovery, "");
  EXPECT_EQ(saved.clientId, "");
  std::ifstream in(SharedSettingsPath(), std::ios::binary);
  const std::string ini((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(ini.find("s3cret"), std::string::npos) << ini;
}

TEST_F(OptionsDialogTest, ClosingWithChangesAsksAndNoKeepsTheDialog) {
  Open(true);
  auto* general = PageOf<GeneralOptionsPage>(OptionsDialog::kGeneral);
  Click(general->UpdateBox());
  MessageBoxes::QueueAnswer(QMessageBox::No);
  QTest::keyClick(dialog_, Qt::Key_Escape);
  ASSERT_FALSE(dialog_.isNull());
  EXPECT_EQ(MessageBoxes::History().back().text, Q(Text("app_12")));
  // Only the update box changed: saved without a restart of the service.
  dialog_->SaveClicked();
  Flush();
  EXPECT_TRUE(dialog_.isNull());
  EXPECT_FALSE(ReadSetting(cfg::kAutoCheck));
  EXPECT_EQ(restarts_, 0);
}

TEST_F(OptionsDialogTest, ExpandedToNormalLogSendsTheCommandInsteadOfARestart) {
  std::ofstream(SharedSettingsPath()) << "[Logs]\nlogType=1\n";
  Open(true);
  auto* log = PageOf<LogOptionsPage>(OptionsDialog::kLog);
  ASSERT_TRUE(log->Button(1)->isChecked());
  Click(log->Button(0));
  dialog_->SaveClicked();
  Flush();
  EXPECT_EQ(commands_, std::vector<std::string>{"PL0"});
  EXPECT_EQ(restarts_, 0);
  EXPECT_EQ(ReadSetting(cfg::kLogType), 0);
}

}  // namespace
}  // namespace orvane
