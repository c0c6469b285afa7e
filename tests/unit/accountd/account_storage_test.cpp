/*
 * Tests of the account daemon's storage, run once on SQLite and once on PostgreSQL through the
 * AccountStorage interface that OpenAccountStorage returns. They cover persistence across handles,
 * conflicts and missing records reported through StoreStatus, two handles racing to bind one
 * desktop, rollback of a binding that fails halfway, an all-or-nothing CopyIn, throttle rows
 * changed concurrently, and refusal of databases that are of a newer schema or cannot be used.
 * PostgreSQL cases are skipped when skipReason gives a reason. The server is started once for the
 * suite, and each case gets a database of its own.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "account_schema.h"
#include "postgres_account_storage.h"
#include "sqlite_account_storage.h"
#include "storage_choice.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"

namespace orvane::accountd {
namespace {

// The hash is built from the id, so a read-back hash shows which account it belongs to.
AccountRecord Account(const std::string& id, const std::string& email) {
  return {id, email, "Name", 1, true, true, "", "$argon2id$hash-of-" + id};
}

// computerNumber is left for AddDesktop to assign; it is written back into the record passed in.
DesktopRecord Desktop(const std::string& owner, const std::string& id, const std::string& name) {
  DesktopRecord d;
  d.serverId = id;
  d.userUniqueId = owner;
  d.serverName = name;
  d.productId = "OVD";
  return d;
}

enum class Backend { kSqlite, kPostgres };

// Every case runs on a fresh database of each backend: a SQLite file, and a database of a
// PostgreSQL server shared by the suite.
class AccountStorageTest : public ::testing::TestWithParam<Backend> {
 protected:
  // The shared server lives across all cases and is released only when the suite ends.
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    // A SQLite case uses a file in its own temporary folder, so each case starts empty.
    if (GetParam() == Backend::kSqlite) {
      database_ = (dir_ / "accounts.db").string();
      return;
    }
    if (std::string why = test::PostgresServer::skipReason(); !why.empty()) GTEST_SKIP() << why;
    // The server starts on the first PostgreSQL case. The counter gives each case a new database
    // name, for example accounts_1 and then accounts_2.
    if (!server_) server_ = std::make_unique<test::PostgresServer>();
    name_ = "accounts_" + std::to_string(++databases_);
    database_ = server_->CreateDatabase(name_);
  }

  // Another handle on the same database, as another process has.
  std::unique_ptr<AccountStorage> Open() {
    // EXPECT rather than ASSERT, so the caller must check the returned pointer itself.
    std::string error;
    auto storage = OpenAccountStorage(database_, error);
    EXPECT_TRUE(storage) << error;
    return storage;
  }
  std::string OpenFails() {
    std::string error;
    // The error text is returned so callers can search it for a reason.
    EXPECT_FALSE(OpenAccountStorage(database_, error));
    return error;
  }
  // SQL straight on the database, around the storage.
  void Execute(const std::string& sqlite, const std::string& postgres) {
    // The PostgreSQL branch runs the SQL on this case's database through the server helper.
    if (GetParam() == Backend::kPostgres) {
      server_->Sql(postgres, name_);
      return;
    }
    sqlite3* db = nullptr;
    // A separate SQLite connection, closed before returning, so the change is on disk before the
    // storage touches the file again.
    ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, sqlite.c_str(), nullptr, nullptr, &message);
    std::string error = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    // ASSERT in a void helper only leaves the helper; the case goes on.
    ASSERT_EQ(rc, SQLITE_OK) << error;
  }

  static std::unique_ptr<test::PostgresServer> server_;
  // Counts databases made so far, to name each case's database.
  static int databases_;
  test::TempDir dir_;
  std::string database_;
  std::string name_;
};

// Static members need one definition outside the class.
std::unique_ptr<test::PostgresServer> AccountStorageTest::server_;
int AccountStorageTest::databases_ = 0;

TEST_P(AccountStorageTest, ReopenedDatabaseKeepsAccountsDesktopsAndBindings) {
  {
    // This handle is destroyed at the end of the block, so everything checked below must come from
    // the database.
    auto storage = Open();
    ASSERT_TRUE(storage);
    ASSERT_TRUE(storage->AddAccount(Account("u-1", "Ann@Home.example")).ok());
    DesktopRecord home = Desktop("u-1", "d-1", "Home"), shop = Desktop("u-1", "d-2", "Shop");
    ASSERT_TRUE(storage->AddDesktop(home).ok());
    ASSERT_TRUE(storage->AddDesktop(shop).ok());
    EXPECT_EQ(home.computerNumber, 1);
    EXPECT_EQ(shop.computerNumber, 2);
    DesktopRecord bound;
    ASSERT_TRUE(storage->BindDesktop("u-1", "d-2", {42, "0-AB"}, "OVD", "sig", bound).ok());
    // Numbers are never given twice, also after a removal.
    ASSERT_TRUE(storage->RemoveDesktop("d-1").ok());
    DesktopRecord lab = Desktop("u-1", "d-3", "Lab");
    ASSERT_TRUE(storage->AddDesktop(lab).ok());
    EXPECT_EQ(lab.computerNumber, 3);
  }
  auto storage = Open();
  ASSERT_TRUE(storage);
  AccountRecord ann;
  // The lookup by e-mail ignores letter case, but the address comes back as it was stored.
  ASSERT_TRUE(storage->FindAccount("ann@home.EXAMPLE", ann).ok());
  EXPECT_EQ(ann.email, "Ann@Home.example");
  EXPECT_EQ(ann.passwordHash, "$argon2id$hash-of-u-1");
  EXPECT_EQ(ann.nextComputerNumber, 4);
  std::vector<DesktopRecord> desktops;
  ASSERT_TRUE(storage->ListDesktops("u-1", desktops).ok());
  ASSERT_EQ(desktops.size(), 2u);
  EXPECT_EQ(desktops[0].serverName, "Shop");
  ASSERT_TRUE(desktops[0].boundTo.has_value());
  EXPECT_EQ(desktops[0].boundTo->computerId, 42u);
  EXPECT_EQ(desktops[0].boundTo->osId, "0-AB");
  EXPECT_EQ(desktops[0].serverSignature, "sig");
  EXPECT_FALSE(desktops[1].boundTo.has_value());
}

TEST_P(AccountStorageTest, TakenNamesAndMissingRecordsAreReportedNotStored) {
  auto storage = Open();
  ASSERT_TRUE(storage);
  ASSERT_TRUE(storage->AddAccount(Account("u-1", "ann@home.example")).ok());
  // Both an e-mail differing only in case and a taken id count as conflicts.
  EXPECT_EQ(storage->AddAccount(Account("u-2", "ANN@home.example")).result, StoreResult::kConflict);
  EXPECT_EQ(storage->AddAccount(Account("u-1", "other@home.example")).result,
            StoreResult::kConflict);
  DesktopRecord home = Desktop("u-1", "d-1", "Home"), again = Desktop("u-1", "d-2", "HOME");
  ASSERT_TRUE(storage->AddDesktop(home).ok());
  // Desktop names of one account also clash regardless of case.
  EXPECT_EQ(storage->AddDesktop(again).result, StoreResult::kConflict);
  DesktopRecord orphan = Desktop("u-none", "d-3", "Home");
  EXPECT_EQ(storage->AddDesktop(orphan).result, StoreResult::kNotFound);
  EXPECT_EQ(storage->SetPasswordHash("u-none", "x").result, StoreResult::kNotFound);
  EXPECT_EQ(storage->RemoveDesktop("d-none").result, StoreResult::kNotFound);

  // Removing an account removes its desktops.
  ASSERT_TRUE(storage->RemoveAccount("u-1").ok());
  ASSERT_TRUE(storage->AddAccount(Account("u-3", "ann@home.example")).ok());
  DesktopRecord reused = Desktop("u-3", "d-1", "Home");
  EXPECT_TRUE(storage->AddDesktop(reused).ok());
  std::vector<AccountRecord> accounts;
  ASSERT_TRUE(storage->ListAccounts(accounts).ok());
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].userUniqueId, "u-3");
}

TEST_P(AccountStorageTest, OneDesktopRacedForFromTwoHandlesGoesToExactlyOneComputer) {
  auto first = Open(), second = Open();
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->AddAccount(Account("u-1", "ann@home.example")).ok());
  for (int i = 0; i < 8; ++i) {
    DesktopRecord d = Desktop("u-1", "d-" + std::to_string(i), "Desk " + std::to_string(i));
    ASSERT_TRUE(first->AddDesktop(d).ok());
  }
  // Sixteen computers, eight per handle, all for each desktop in turn.
  for (int desk = 0; desk < 8; ++desk) {
    const std::string serverId = "d-" + std::to_string(desk);
    std::atomic<int> won{0}, inUse{0}, other{0};
    std::vector<std::thread> computers;
    for (uint32_t computer = 1; computer <= 16; ++computer) {
      // Odd computers use the first handle and even ones the second, eight threads on each.
      AccountStorage& storage = computer % 2 ? *first : *second;
      // computer is captured by value because the loop changes it. The rest is captured by
      // reference, and stays alive until the joins.
      computers.emplace_back([&, computer] {
        DesktopRecord d;
        StoreStatus s =
            storage.BindDesktop("u-1", serverId, {computer + 100u * desk, "os"}, "OVD", "sig", d);
        (s.ok() ? won : s.result == StoreResult::kInUse ? inUse : other)++;
      });
    }
    for (std::thread& t : computers) t.join();
    // Exactly one winner per desktop, and every loser sees kInUse, never a busy or failed result.
    EXPECT_EQ(won, 1) << serverId;
    EXPECT_EQ(inUse, 15) << serverId;
    EXPECT_EQ(other, 0) << serverId;
  }
  StoreCounts counts;
  ASSERT_TRUE(first->Count(counts).ok());
  // Read alongside the CopyIn test's {2, 2, 1}, this gives one account, eight desktops and eight
  // of them bound.
  EXPECT_EQ(counts, (StoreCounts{1, 8, 8}));
}

TEST_P(AccountStorageTest, BindingMovesTheComputerAndAFailureHalfwayChangesNothing) {
  auto storage = Open();
  ASSERT_TRUE(storage);
  ASSERT_TRUE(storage->AddAccount(Account("u-1", "ann@home.example")).ok());
  DesktopRecord home = Desktop("u-1", "d-1", "Home"), shop = Desktop("u-1", "d-2", "Shop");
  DesktopRecord off = Desktop("u-1", "d-3", "Off");
  off.activated = false;
  for (DesktopRecord* d : {&home, &shop, &off}) ASSERT_TRUE(storage->AddDesktop(*d).ok());
  DesktopRecord d;
  ASSERT_TRUE(storage->BindDesktop("u-1", "d-1", {7, "os"}, "OVD", "s1", d).ok());
  // An inactive desktop gives kInactive, and a desktop asked for by another owner gives kNotFound.
  EXPECT_EQ(storage->BindDesktop("u-1", "d-3", {7, "os"}, "OVD", "s", d).result,
            StoreResult::kInactive);
  EXPECT_EQ(storage->BindDesktop("u-2", "d-1", {7, "os"}, "OVD", "s", d).result,
            StoreResult::kNotFound);

  // The database refuses the second half of a binding (the new desktop's signature): the first
  // half, freeing the computer's other desktop, is undone with it.
  Execute(
      "CREATE TRIGGER fail_binding BEFORE UPDATE ON desktops WHEN NEW.server_signature = 'boom' "
      "BEGIN SELECT RAISE(ABORT, 'lost in the middle'); END;",
      "CREATE FUNCTION fail_binding() RETURNS trigger AS $$ BEGIN "
      "RAISE EXCEPTION 'lost in the middle'; END $$ LANGUAGE plpgsql; "
      "CREATE TRIGGER fail_binding BEFORE UPDATE ON desktops FOR EACH ROW "
      "WHEN (NEW.server_signature = 'boom') EXECUTE FUNCTION fail_binding();");
  // Binding computer 7 to d-2 first frees d-1, then sets d-2's signature, and that second step is
  // aborted.
  StoreStatus failed = storage->BindDesktop("u-1", "d-2", {7, "os"}, "OVD", "boom", d);
  EXPECT_EQ(failed.result, StoreResult::kFailed);
  EXPECT_NE(failed.error.find("lost in the middle"), std::string::npos) << failed.error;
  // unavailable is false, because the database refused the change; the connection was not lost.
  EXPECT_FALSE(failed.unavailable);
  std::vector<DesktopRecord> desktops;
  ASSERT_TRUE(storage->ListDesktops("u-1", desktops).ok());
  ASSERT_EQ(desktops.size(), 3u);
  // d-1 still holds computer 7 and its signature "s1", so the release was rolled back.
  ASSERT_TRUE(desktops[0].boundTo.has_value());
  EXPECT_EQ(desktops[0].boundTo->computerId, 7u);
  EXPECT_EQ(desktops[0].serverSignature, "s1");
  EXPECT_FALSE(desktops[1].boundTo.has_value());

  // The storage goes on after the failure: the computer moves to Shop and leaves Home.
  ASSERT_TRUE(storage->BindDesktop("u-1", "d-2", {7, "os"}, "OVD", "s2", d).ok());
  ASSERT_TRUE(storage->ListDesktops("u-1", desktops).ok());
  EXPECT_FALSE(desktops[0].boundTo.has_value());
  EXPECT_TRUE(desktops[1].boundTo.has_value());
  // A different computer cannot take d-2 while 7 holds it.
  EXPECT_EQ(storage->BindDesktop("u-1", "d-2", {8, "os"}, "OVD", "s", d).result,
            StoreResult::kInUse);
}

TEST_P(AccountStorageTest, CopyInIsAllOrNothingAndKeepsNumbersAndBindings) {
  auto storage = Open();
  ASSERT_TRUE(storage);
  AccountCopy ann{Account("u-1", "ann@home.example"), {}};
  ann.account.nextComputerNumber = 5;
  ann.desktops = {Desktop("u-1", "d-1", "Home"), Desktop("u-1", "d-2", "Shop")};
  ann.desktops[0].computerNumber = 2;
  ann.desktops[1].computerNumber = 4;
  ann.desktops[1].serverSignature = "sig";
  ann.desktops[1].boundTo = DesktopBinding{9, "os-9"};
  AccountCopy bob{Account("u-2", "bob@home.example"), {}};
  // false means no merge: the database must hold no accounts yet.
  ASSERT_TRUE(storage->CopyIn({ann, bob}, false).ok());

  StoreCounts counts;
  ASSERT_TRUE(storage->Count(counts).ok());
  EXPECT_EQ(counts, (StoreCounts{2, 2, 1}));
  std::vector<DesktopRecord> desktops;
  ASSERT_TRUE(storage->ListDesktops("u-1", desktops).ok());
  ASSERT_EQ(desktops.size(), 2u);
  // Copied numbers, signatures and bindings are kept as given, not reassigned.
  EXPECT_EQ(desktops[1].computerNumber, 4);
  EXPECT_EQ(desktops[1].serverSignature, "sig");
  ASSERT_TRUE(desktops[1].boundTo.has_value());
  EXPECT_EQ(desktops[1].boundTo->osId, "os-9");
  DesktopRecord lab = Desktop("u-1", "d-3", "Lab");
  ASSERT_TRUE(storage->AddDesktop(lab).ok());
  // The copied nextComputerNumber, 5, is what the next desktop receives.
  EXPECT_EQ(lab.computerNumber, 5);

  // Into a database with accounts only when merging, and a taken e-mail undoes the whole copy.
  AccountCopy carl{Account("u-3", "carl@home.example"), {Desktop("u-3", "d-4", "Home")}};
  AccountCopy annAgain{Account("u-4", "ANN@home.example"), {}};
  // Without merging, a database that already holds accounts is refused, and the error gives the
  // count.
  StoreStatus refused = storage->CopyIn({carl}, false);
  EXPECT_EQ(refused.result, StoreResult::kConflict);
  EXPECT_NE(refused.error.find("holds 2 accounts"), std::string::npos) << refused.error;
  // Merging with an e-mail taken in another case is a conflict named in the error. Carl's account
  // and desktop are rolled back too, leaving only Lab's desktop added since.
  refused = storage->CopyIn({carl, annAgain}, true);
  EXPECT_EQ(refused.result, StoreResult::kConflict);
  EXPECT_NE(refused.error.find("ANN@home.example"), std::string::npos) << refused.error;
  ASSERT_TRUE(storage->Count(counts).ok());
  EXPECT_EQ(counts, (StoreCounts{2, 3, 1}));
  ASSERT_TRUE(storage->CopyIn({carl}, true).ok());
  ASSERT_TRUE(storage->Count(counts).ok());
  EXPECT_EQ(counts, (StoreCounts{3, 4, 1}));
}

TEST_P(AccountStorageTest, ThrottleRowsChangeOneAtATimeAcrossHandlesAndOldOnesAreForgotten) {
  auto first = Open(), second = Open();
  ASSERT_TRUE(first && second);
  std::vector<std::thread> threads;
  // Four threads, two per handle, each increment the same row 25 times. The total of 100 holds
  // only if every change is a whole read-modify-write that no other handle can interleave.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      AccountStorage& storage = t % 2 ? *first : *second;
      for (int i = 0; i < 25; ++i) {
        EXPECT_TRUE(storage
                        .ChangeThrottle("192.0.2.1", 0,
                                        [](ThrottleRow& row) {
                                          ++row.failures;
                                          row.lastChange = 1000;
                                        })
                        .ok());
      }
    });
  }
  for (std::thread& t : threads) t.join();
  ThrottleRow seen;
  // read copies the row through a callback that changes nothing, so it leaves the row as it found
  // it.
  auto read = [&](AccountStorage& storage, const std::string& address, int64_t forgetBefore) {
    seen = {};
    EXPECT_TRUE(
        storage.ChangeThrottle(address, forgetBefore, [&](ThrottleRow& r) { seen = r; }).ok());
  };
  read(*first, "192.0.2.1", 0);
  EXPECT_EQ(seen.failures, 100);
  // A row left empty goes; rows older than the time given go, those with checks running stay.
  ASSERT_TRUE(first
                  ->ChangeThrottle("192.0.2.2", 0,
                                   [](ThrottleRow& r) {
                                     r.inFlight = 1;
                                     r.lastChange = 1000;
                                   })
                  .ok());
  ASSERT_TRUE(first
                  ->ChangeThrottle("192.0.2.3", 0,
                                   [](ThrottleRow& r) {
                                     r.failures = 1;
                                     r.lastChange = 5000;
                                   })
                  .ok());
  read(*second, "192.0.2.9", 2000);
  read(*second, "192.0.2.1", 0);
  // The forgotten row reads back as a fresh one.
  EXPECT_EQ(seen.failures, 0);
  read(*second, "192.0.2.2", 0);
  EXPECT_EQ(seen.inFlight, 1);
  read(*second, "192.0.2.3", 0);
  EXPECT_EQ(seen.failures, 1);
}

TEST_P(AccountStorageTest, ADatabaseOfANewerSchemaIsRefusedAndLeftAsItWas) {
  {
    auto storage = Open();
    ASSERT_TRUE(storage);
    ASSERT_TRUE(storage->AddAccount(Account("u-1", "ann@home.example")).ok());
  }
  Execute("PRAGMA user_version = 99; UPDATE schema_version SET version = 99;",
          "UPDATE schema_version SET version = 99");
  std::string error = OpenFails();
  EXPECT_NE(error.find("newer version of orvane_accountd (schema 99)"), std::string::npos) << error;
  // Setting the version back to 2 lets the database open with its account intact, so the refused
  // open wrote nothing.
  Execute("PRAGMA user_version = 2; UPDATE schema_version SET version = 2;",
          "UPDATE schema_version SET version = 2");
  auto storage = Open();
  ASSERT_TRUE(storage);
  StoreCounts counts;
  ASSERT_TRUE(storage->Count(counts).ok());
  EXPECT_EQ(counts.accounts, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, AccountStorageTest,
                         ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const auto& info) {
                           // These readable names replace the parameter index in the test names.
                           return info.param == Backend::kSqlite ? "SQLite" : "PostgreSQL";
                         });

TEST(SqliteAccountStorage, RefusesFilesItCannotUseWithAReason) {
  test::TempDir dir;
  // A 4096-byte text file that is not a database.
  dir.write("notes.txt", std::string(4096, 'x'));
  // A database of a later version of the service.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "newer.db").c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  const std::pair<std::string, std::string> cases[] = {
      {(dir / "notes.txt").string(), "not a database"},
      {(dir / "newer.db").string(), "newer version of orvane_accountd"},
      {(dir / "missing/accounts.db").string(), "unable to open"},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_FALSE(SqliteAccountStorage::Open(path, error));
    // Each error names the path as well as the reason.
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
  // The refused file is left byte for byte as it was.
  EXPECT_EQ(dir.read("notes.txt"), std::string(4096, 'x'));
}

TEST(SqliteAccountStorage, AFileOfTheFirstVersionIsMigratedWithItsAccounts) {
  test::TempDir dir;
  const std::string path = (dir / "old.db").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // A first-version schema with one account inserted; its last value, 3, must read back as
  // nextComputerNumber.
  const std::string old = std::string(kAccountSchemaVersion1) +
                          "INSERT INTO accounts VALUES ('u-1', 'a@b.example', 'a@b.example', 'A', "
                          "1, 1, 1, '', 'h', 3); PRAGMA user_version = 1;";
  ASSERT_EQ(sqlite3_exec(db, old.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  std::string error;
  auto storage = SqliteAccountStorage::Open(path, error);
  ASSERT_TRUE(storage) << error;
  AccountRecord account;
  ASSERT_TRUE(storage->FindAccount("a@b.example", account).ok());
  EXPECT_EQ(account.nextComputerNumber, 3);
  // A successful throttle change shows the migrated file holds what throttling needs.
  EXPECT_TRUE(storage->ChangeThrottle("192.0.2.1", 0, [](ThrottleRow&) {}).ok());
}

TEST(PostgresAccountStorage, RefusesDatabasesItCannotUseWithAReason) {
  if (std::string why = test::PostgresServer::skipReason(); !why.empty()) GTEST_SKIP() << why;
  test::PostgresServer server;
  const std::string other = server.CreateDatabase("other_things");
  // A database holding a table of another program.
  server.Sql("CREATE TABLE invoices (id INTEGER)", "other_things");
  // A password in the user part or in the query is refused, as is an unknown parameter and an
  // unreachable database.
  const std::pair<std::string, std::string> cases[] = {
      {other, "holds tables of something other than orvane_accountd"},
      {"postgresql://orvane:secret@/accounts?host=/tmp", "holds a password"},
      {"postgresql://orvane@/accounts?host=/tmp&password=secret", "holds a password"},
      {"postgresql://orvane@/accounts?nonsense=1", "cannot be read"},
      {server.Uri("missing"), "the database cannot be reached"},
  };
  for (const auto& [uri, reason] : cases) {
    SCOPED_TRACE(uri);
    std::string error;
    EXPECT_FALSE(OpenAccountStorage(uri, error));
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    // The error must never repeat the password from the address.
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
  }
  // The foreign database still has its one table, so nothing was created in it.
  EXPECT_EQ(
      server.Sql("SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public'", "other_things"),
      "1\n");
}

}  // namespace
}  // namespace orvane::accountd
