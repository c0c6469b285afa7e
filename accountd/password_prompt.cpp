/*
 * Gets a new account password either as one line of standard input or by asking twice on the
 * terminal with echo off, both through ReadLine, which drops a trailing carriage return so a CRLF
 * line end gives the same password as an LF one.
 */
#include "password_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace orvane::accountd {

namespace {

bool ReadLine(std::string& line) {
  if (!std::getline(std::cin, line)) return false;
  // getline removes only the newline; a carriage return left by a CRLF line end would otherwise
  // become part of the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// One line from the terminal with echo off; the terminal is restored whatever happens.
bool AskHidden(const std::string& prompt, std::string& line) {
  std::fprintf(stderr, "%s", prompt.c_str());
  std::fflush(stderr);
  termios saved{};
  // When standard input is no terminal, tcgetattr fails and the line is read with echo left as it
  // was.
  bool hidden = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (hidden) {
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  bool read = ReadLine(line);
  // Restored as soon as reading ends, whether a line came or input ended.
  if (hidden) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  // With echo off, the user's Enter was not shown, so the cursor still sits on the prompt line.
  std::fprintf(stderr, "\n");
  return read;
}

}  // namespace

bool ReadNewPassword(bool fromStdin, const std::string& email, std::string& password,
                     std::string& error) {
  if (fromStdin) {
    if (ReadLine(password)) return true;
    error = "no password on standard input";
    return false;
  }
  if (!isatty(STDIN_FILENO)) {
    error = "standard input is not a terminal; give the password on it with --password-stdin";
    return false;
  }
  std::string again;
  // The second prompt runs only after the first got a line; end of input at either gives the same
  // error.
  if (!AskHidden("New password for " + email + ": ", password) ||
      !AskHidden("The same password again: ", again)) {
    error = "no password given";
    return false;
  }
  if (password != again) {
    error = "the two passwords differ";
    return false;
  }
  return true;
}

}  // namespace orvane::accountd
