/*
 * Implements the send subcommand. It reads an optional request type, an optional --hex switch and
 * exactly one command string, turning that string's backslash escapes into raw bytes with
 * Unescape. It then opens one session, exchanges the command and prints the reply's type byte and
 * payload. The payload is shown through Escape, or through Hex with --hex. A single type variable
 * carries the request type into Exchange and is printed afterwards as the reply type.
 */
#include <cstdio>
#include <ostream>

#include "ctl_command.h"
#include "servicelink/command_catalogue.h"

namespace orvane::ctl {
namespace {

// Gives the value 0-15 of one hex digit in either case, or -1 so that Unescape can reject any
// non-hex character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Resolves \0, \xHH, \\, \n, \r and \t; false on any other escape.
bool Unescape(std::string_view text, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash at the very end has no escape letter after it, so the whole command is rejected.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '0':
        out += '\0';
        break;
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        // \x needs two more characters. For "\x4" at the end of the text, i is 1 and i + 2 equals
        // the size 3, so the escape fails.
        if (i + 2 >= text.size()) return false;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        // For example "\x4F" gives 4 * 16 + 15 = 79, and i += 2 skips the two digits just
        // consumed.
        out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// Printable ASCII as it is, a backslash doubled, every other byte as \xHH.
std::string Escape(std::string_view data) {
  std::string out;
  for (const char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    // A backslash is doubled so that a literal backslash in the reply cannot be mistaken for the
    // start of a \xHH sequence.
    if (c == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char code[5];
      // Five chars hold the backslash, the x, two uppercase digits and the terminator.
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      out += code;
    }
  }
  return out;
}

std::string Hex(std::string_view data) {
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    char code[4];
    // Every byte after the first gets a leading space, so the bytes 0x0a and 0xff print as "0a
    // ff". Four chars hold the space, two digits and the terminator.
    std::snprintf(code, sizeof code, "%s%02x", i == 0 ? "" : " ",
                  static_cast<unsigned char>(data[i]));
    out += code;
  }
  return out;
}

int RunSend(Context& context) {
  long type = kRequestCommand;
  bool hex = false;
  bool haveCommand = false;
  std::string command;
  const auto& args = context.args;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--hex") {
      hex = true;
    } else if (arg == "--type") {
      // Incrementing i first consumes the value. A missing value or one outside 0-255 is a usage
      // error.
      if (++i == args.size() || !ParseNumber(args[i], 0, 255, type)) {
        return UsageError(context, "--type needs a number from 0 to 255");
      }
    } else if (arg.starts_with("--type=")) {
      // substr(7) drops the seven characters of "--type=".
      if (!ParseNumber(std::string_view(arg).substr(7), 0, 255, type)) {
        return UsageError(context, "--type needs a number from 0 to 255");
      }
    } else if (arg == "--" && i + 1 < args.size() && !haveCommand) {
      haveCommand = true;
      if (!Unescape(args[++i], command)) return UsageError(context, "bad escape in the command");
    } else if (arg.starts_with("--") || haveCommand) {
      return UsageError(context, "unexpected argument '" + arg + "'");
    } else {
      haveCommand = true;
      if (!Unescape(arg, command)) return UsageError(context, "bad escape in the command");
    }
  }
  // An empty argument still sets haveCommand, so "" is accepted and sent as an empty command.
  if (!haveCommand) return UsageError(context, "send needs a command (it may be \"\")");

  auto session = OpenSession(context);
  if (!session) return kExitNoService;
  std::string reply;
  uint8_t replyType = static_cast<uint8_t>(type);
  if (!Exchange(context, *session, command, reply, replyType)) return kExitFailed;
  session->Disconnect();
  context.out << "type " << static_cast<int>(replyType) << '\n'
              << (hex ? Hex(reply) : Escape(reply)) << '\n';
  return kExitOk;
}

const Registration registration{{
    "send",
    "[--type N] [--hex] COMMAND",
    "Sends one command with the request type N (0-255, default 0) and prints the reply's type "
    "byte\n"
    "and its payload, escaped (\\xHH for bytes outside printable ASCII, \\\\ for a backslash) or\n"
    "with --hex as hexadecimal bytes. COMMAND accepts the escapes \\0, \\xHH, \\\\, \\n, \\r and "
    "\\t;\n"
    "an empty COMMAND (\"\") is a bare poll.",
    RunSend,
}};

}  // namespace
}  // namespace orvane::ctl
