#include "widgets/language_switch.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

#include "base/l10n.h"
#include "base/settings.h"
#include "support/temp_dir.h"
#include "widgets/options_page_base.h"
#include "widgets/tool_dialog.h"
#include "widgets/window_helpers.h"

namespace orvane {
namespace {

// Records the File caption each time the window applies its texts.
class TextDialog : public ToolDialog {
 public:
  explicit TextDialog(QWidget* owner = nullptr) : ToolDialog(owner) { ApplyTexts(); }
  void ApplyTexts() override { applied.push_back(Q(Text("btn_2"))); }
  QStringList applied;
};

class TextPage : public OptionsPageBase {
 public:
  explicit TextPage(QWidget* parent) : OptionsPageBase("Page", parent) { ApplyTexts(); }
  void ApplyTexts() override { applied.push_back(Q(Text("btn_2"))); }
  bool Save(bool&, QString&) override { return true; }
  bool IsModified() override { return false; }
  QStringList applied;
};

// Every open window applies its texts once, whether it stands alone, belongs to another window or
// is a page inside a dialog; the choice is stored, and the toolkit's own texts follow. An unknown
// language changes nothing.
TEST(LanguageSwitch, EveryWindowAppliesItsTextsOnceInTheNewLanguage) {
  test::IsolatedEnvironment env;
  InitFolders();
  ResetL10n();
  struct BackToEnglish {
    ~BackToEnglish() {
      L10n().LoadLanguage("English");
      LoadToolkitTranslation();
    }
  } backToEnglish;

  TextDialog alone;
  QWidget owner;
  auto* owned = new TextDialog(&owner);
  auto* page = new TextPage(owned);
  std::string error = "untouched";
  ASSERT_TRUE(SwitchLanguage("german", error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(L10n().CurrentLanguage(), "German");
  EXPECT_EQ(ReadSetting(cfg::kLanguage), "German");
  const QStringList once = {"File", "Datei"};
  EXPECT_EQ(alone.applied, once);
  EXPECT_EQ(owned->applied, once);
  EXPECT_EQ(page->applied, once);
  // The toolkit's own buttons speak the language too.
  QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), "Ja");

  EXPECT_FALSE(SwitchLanguage("Klingon", error));
  EXPECT_EQ(L10n().CurrentLanguage(), "German");
  EXPECT_EQ(ReadSetting(cfg::kLanguage), "German");
  EXPECT_EQ(alone.applied, once);
}

}  // namespace
}  // namespace orvane
