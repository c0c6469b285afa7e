// The language file on hostile content: its languages are listed, each one loaded and every key
// of it looked up, joined both ways.

#include "base/l10n.h"
#include "fuzz/fuzz_input.h"
#include "platform/profile_file.h"
#include "support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  static const test::IsolatedEnvironment environment;
  const std::string path = (environment.dataFolder() / "orvane_lang.ini").string();
  fuzz::WriteFile(path, fuzz::AsText(data, size));

  Localisation texts(path);
  const std::vector<std::string> languages = texts.LanguageNames();
  for (size_t i = 0; i < languages.size() && i < 4; ++i) {
    texts.LoadLanguage(languages[i]);
    texts.DisplayNames();
    for (const auto& entry : ProfileSectionEntries(path, languages[i])) {
      // Keys are stored as cc_key or cc_key_N; look up the key without the prefix.
      const std::string& key = entry.first;
      const std::string_view bare = key.size() > 3 ? std::string_view(key).substr(3) : key;
      texts.Text(bare);
      texts.Text(bare, true);
    }
  }
  texts.Text("btn_ok");
  return 0;
}
