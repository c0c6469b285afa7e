#pragma once

#include <string>
#include <string_view>

namespace orvane {

inline constexpr int kLogError = 0;
inline constexpr int kLogWarning = 1;
inline constexpr int kLogInformation = 2;

// Appends one line to desktopreg.log in the data folder:
// local date and time, TAB, level name, TAB TAB, source, " - ", message, CR LF.
// A level other than the three above leaves the level field empty; control characters in the
// source or message become spaces. Returns false when the line
// could not be written; the caller goes on.
bool WriteLog(std::string_view source, std::string_view message, int level);

// From now on, each file name the platform refuses for what stands there (a link, a second link,
// another user's file; see SetRefusalListener) is written to this log once, with the reason.
void LogFileRefusals();

// `text` with every control character (line breaks and tabs included) turned into a blank, so that
// a text from outside (a settings value, a reply from the network) can neither end a log line nor
// forge another one or its fields.
std::string OnOneLine(std::string_view text);

}  // namespace orvane
