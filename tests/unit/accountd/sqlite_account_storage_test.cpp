/*
 * Tests SqliteAccountStorage on its own: opening a file, adding accounts and desktops, binding a
 * desktop to a computer, removing records, and turning down files it cannot use. Each test works
 * in its own temporary directory. Persistence is checked by letting one storage go out of scope
 * and opening the same path again. Store calls return a value whose ok() and result report
 * conflicts and missing records instead of storing them.
 */
#include "sqlite_account_storage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/temp_dir.h"

namespace orvane::accountd {
namespace {

AccountRecord Account(const std::string& id, const std::string& email) {
  // The hash is a fixed text built from the id and is never verified; it only has to come back
  // unchanged.
  return {id, email, "Name", 1, true, true, "", "$argon2id$hash-of-" + id};
}

// computerNumber is left unset; AddDesktop fills it in on the record passed to it.
DesktopRecord Desktop(const std::string& owner, const std::string& id, const std::string& name) {
  DesktopRecord d;
  d.serverId = id;
  d.userUniqueId = owner;
  d.serverName = name;
  d.productId = "OVD";
  return d;
}

TEST(SqliteAccountStorage, ReopenedFileKeepsAccountsDesktopsAndBindings) {
  test::TempDir dir;
  const std::string path = (dir / "accounts.db").string();
  std::string error;
  {
    auto storage = SqliteAccountStorage::Open(path, error);
    ASSERT_TRUE(storage) << error;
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
    // Lab gets number 3, not the 1 freed by removing d-1.
    EXPECT_EQ(lab.computerNumber, 3);
  }
  auto storage = SqliteAccountStorage::Open(path, error);
  ASSERT_TRUE(storage) << error;
  AccountRecord ann;
  // Lookup ignores case, while the stored e-mail keeps the case it was added with.
  ASSERT_TRUE(storage->FindAccount("ann@home.EXAMPLE", ann).ok());
  EXPECT_EQ(ann.email, "Ann@Home.example");
  EXPECT_EQ(ann.passwordHash, "$argon2id$hash-of-u-1");
  std::vector<DesktopRecord> desktops;
  ASSERT_TRUE(storage->ListDesktops("u-1", desktops).ok());
  // Home was removed, leaving Shop, which is bound, and Lab, which is free.
  ASSERT_EQ(desktops.size(), 2u);
  EXPECT_EQ(desktops[0].serverName, "Shop");
  ASSERT_TRUE(desktops[0].boundTo.has_value());
  EXPECT_EQ(desktops[0].boundTo->computerId, 42u);
  EXPECT_EQ(desktops[0].boundTo->osId, "0-AB");
  EXPECT_EQ(desktops[0].serverSignature, "sig");
  EXPECT_FALSE(desktops[1].boundTo.has_value());
}

TEST(SqliteAccountStorage, TakenNamesAndMissingRecordsAreReportedNotStored) {
  test::TempDir dir;
  std::string error;
  auto storage = SqliteAccountStorage::Open((dir / "accounts.db").string(), error);
  ASSERT_TRUE(storage) << error;
  ASSERT_TRUE(storage->AddAccount(Account("u-1", "ann@home.example")).ok());
  // E-mails are unique in any case, and ids are unique too.
  EXPECT_EQ(storage->AddAccount(Account("u-2", "ANN@home.example")).result, StoreResult::kConflict);
  EXPECT_EQ(storage->AddAccount(Account("u-1", "other@home.example")).result,
            StoreResult::kConflict);
  DesktopRecord home = Desktop("u-1", "d-1", "Home"), again = Desktop("u-1", "d-2", "HOME");
  ASSERT_TRUE(storage->AddDesktop(home).ok());
  // Desktop names are unique per account in any case: "HOME" clashes with "Home".
  EXPECT_EQ(storage->AddDesktop(again).result, StoreResult::kConflict);
  DesktopRecord orphan = Desktop("u-none", "d-3", "Home");
  // A desktop needs an existing owner.
  EXPECT_EQ(storage->AddDesktop(orphan).result, StoreResult::kNotFound);
  EXPECT_EQ(storage->SetPasswordHash("u-none", "x").result, StoreResult::kNotFound);
  EXPECT_EQ(storage->RemoveDesktop("d-none").result, StoreResult::kNotFound);

  // Removing an account removes its desktops.
  ASSERT_TRUE(storage->RemoveAccount("u-1").ok());
  // The e-mail and the desktop id d-1 can be used again, which shows the account's desktops went
  // with it.
  ASSERT_TRUE(storage->AddAccount(Account("u-3", "ann@home.example")).ok());
  DesktopRecord reused = Desktop("u-3", "d-1", "Home");
  EXPECT_TRUE(storage->AddDesktop(reused).ok());
  std::vector<AccountRecord> accounts;
  ASSERT_TRUE(storage->ListAccounts(accounts).ok());
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].userUniqueId, "u-3");
}

TEST(SqliteAccountStorage, RefusesFilesItCannotUseWithAReason) {
  test::TempDir dir;
  dir.write("notes.txt", std::string(4096, 'x'));
  // A database of a later version of the service.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "newer.db").c_str(), &db), SQLITE_OK);
  // A user_version above the one the service knows marks a database from a later version.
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
    // Each error names both the path and the reason.
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
  // A failed open leaves a non-database file untouched.
  EXPECT_EQ(dir.read("notes.txt"), std::string(4096, 'x'));
}

}  // namespace
}  // namespace orvane::accountd
