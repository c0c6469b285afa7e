#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/settings_catalogue.h"
#include "base/shell.h"
#include "base/sorted_unique_list.h"
#include "base/stored_secret.h"
#include "platform/computer_identifier.h"

namespace orvane {

// ---- folders and files (every folder ends in '/') ----

// Chooses the data folder: $ORVANE_COMMON_APPDATA (else /var/lib) + "/Orvane/Orvane/" when that
// folder exists, the program folder otherwise. Runs by itself on first use; the program calls it
// once at start, tests again after changing the environment. When the data folder is shared by its
// group (set-group-ID, group-writable), the files the process creates from then on stay writable
// for that group.
void InitFolders();
std::string DataFolder();
std::string ProgramFolder();       // folder of the running executable
std::string SharedSettingsPath();  // data folder: settings shared with the local service
std::string LanguageFilePath();    // program folder: orvane_lang.ini
std::string SkinFilePath();        // program folder: orvane_skin.bin
std::string CameraModelsPath();    // data folder: orvane_netcams.xml
// The panel's own log, one per user: $XDG_STATE_HOME (else ~/.local/state) +
// "/orvane/desktopreg.log"; empty without either.
std::string LogFilePath();
// $XDG_CACHE_HOME (else ~/.cache) + "/orvane/updates/"; without a home, a folder of this user's
// under $TMPDIR (else /tmp).
std::string UpdatesFolder();
std::string DefaultGalleryFolder();  // data folder + "Gallery/"

// ---- access to orvane_server.ini; every call opens and closes the file ----
// Reads give the default when the file, section or key is absent; integers and booleans also when
// the value is not a whole decimal number (booleans: non-zero is true). Writes return an error
// text, empty on success, and leave the file as it was on failure.

std::string ReadSetting(std::string_view section, std::string_view key, std::string_view def);
std::string ReadSetting(std::string_view section, std::string_view key, const char* def);
int ReadSetting(std::string_view section, std::string_view key, int def);
bool ReadSetting(std::string_view section, std::string_view key, bool def);

std::string WriteSetting(std::string_view section, std::string_view key, std::string_view value);
std::string WriteSetting(std::string_view section, std::string_view key, const char* value);
std::string WriteSetting(std::string_view section, std::string_view key, int value);
std::string WriteSetting(std::string_view section, std::string_view key, bool value);  // 1 / 0

// The keys of a section with their values, in file order (empty when the section is absent).
std::vector<std::pair<std::string, std::string>> ReadSection(std::string_view section);

std::string DeleteSetting(std::string_view section, std::string_view key);
// Replaces section `to` by the keys of `from` and removes `from`; failures are ignored.
void MoveSection(std::string_view from, std::string_view to);
std::string EraseSection(std::string_view section);

// Catalogue forms: section, key and default (and integer range) from settings_catalogue.h.
std::string ReadSetting(const cfg::StringSetting& s);
int ReadSetting(const cfg::IntSetting& s);
bool ReadSetting(const cfg::BoolSetting& s);
std::string WriteSetting(const cfg::StringSetting& s, std::string_view value);
std::string WriteSetting(const cfg::IntSetting& s, int value);
std::string WriteSetting(const cfg::BoolSetting& s, bool value);

// [Gate] ProxyUse is "1", or empty while [Gate] Proxy is non-empty.
bool ProxyInUse();

// Sign-out: deletes the account and binding keys of [Gate] and erases [Accounts] and [PushUsers].
// On failure logs it and returns false; keys deleted before the failure stay deleted.
bool ClearAccountConfig();

// ---- small shared helpers ----

// Makes "." the decimal separator of number formatting and parsing whatever the user's locale.
// The program calls it at start, after the toolkit has taken the user's locale.
void UseDotDecimalSeparator();

// The local part and the domain: letters, digits, '-', '.', '_'; the domain neither begins nor
// ends with '.', and holds a '.' after its first character unless allowNoDot.
bool IsValidEmail(std::string_view s, bool allowNoDot = false);

// A name for the computer's registration: not empty, bytes 0x20..0xFE other than '"', ';', '<' and
// '>' (so it can neither break the registration command nor a line of the settings file).
bool IsValidRegistrationName(std::string_view name);

// The program's four-number version ("major.minor.patch.build").
std::string ProgramFileVersion();

std::string JoinWithDot(std::string_view a, std::string_view b);
// The text from the third character after the first ']' ("[2]  Camera" gives "Camera"); the
// whole text when it has no ']'.
std::string TextAfterTag(std::string_view text);

}  // namespace orvane
