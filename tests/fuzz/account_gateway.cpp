// The account service's gateway as a hostile panel on the network reaches it: find account, read
// account and update desktop, with the path segment, the Basic credentials and the body taken from
// the input, over a real database in a temporary folder holding one account with one desktop.
// Input: a byte choosing the request, then the segment, user and password as length-prefixed
// pieces, then the body. The throttle is fresh for each input, so that wrong passwords never shut
// the fuzzer out.

#include "base/password_hasher.h"
#include "fuzz/fuzz_input.h"
#include "gateway.h"
#include "platform/login_throttle.h"
#include "sqlite_account_storage.h"
#include "support/temp_dir.h"

namespace orvane::accountd {
namespace {

constexpr const char* kPassword = "fuzz password";

struct Accounts {
  test::TempDir folder;
  std::unique_ptr<SqliteAccountStorage> storage;
  PasswordHasher hasher{PasswordHasher::Minimal()};

  Accounts() {
    std::string error;
    storage = SqliteAccountStorage::Open((folder / "accounts.db").string(), error);
    fuzz::Require(storage != nullptr);
    AccountRecord account{"u-fuzz", "me@home.example", "Me", 1700000000123, true, true, "DE", ""};
    fuzz::Require(hasher.Hash(kPassword, account.passwordHash, error));
    fuzz::Require(storage->AddAccount(account).ok());
    DesktopRecord desktop;
    desktop.serverId = "d-home";
    desktop.userUniqueId = "u-fuzz";
    desktop.serverName = "Home";
    desktop.productId = "OVD";
    fuzz::Require(storage->AddDesktop(desktop).ok());
  }
};

}  // namespace
}  // namespace orvane::accountd

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane::accountd;
  static Accounts accounts;
  orvane::LoginThrottle throttle;
  Gateway gateway(*accounts.storage, accounts.hasher, throttle, [](const std::string&) {});
  orvane::fuzz::InputReader input(orvane::fuzz::AsText(data, size));
  const uint8_t request = input.Byte() % 3;
  const std::string_view segment = input.Piece();
  Caller caller{"192.0.2.1", std::string(input.Piece()), std::string(input.Piece())};
  const std::string_view body = input.Rest();
  GatewayReply reply;
  if (request == 0) {
    reply = gateway.FindAccount(segment, caller);
  } else if (request == 1) {
    reply = gateway.ReadAccount(segment, caller);
  } else {
    reply = gateway.UpdateDesktop(segment, body, caller);
  }
  orvane::fuzz::Require(reply.status >= 200 && reply.status < 600);
  return 0;
}
