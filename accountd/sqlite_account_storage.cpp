/*
 * Keeps accounts, their desktops and the login throttle in one SQLite file through a single
 * connection, and each public method holds the mutex for its whole run. Open prepares the
 * connection and runs the schema steps up to kAccountSchemaVersion. The other methods build a
 * Statement per query, bind parameters in order, and map SQLite codes to StoreStatus: unique-key
 * violations become kConflict, no row or no change becomes kNotFound, and anything else becomes
 * kFailed with SQLite's message. Multi-step changes run in a Transaction, so an early return rolls
 * them back.
 */
#include "sqlite_account_storage.h"

#include <sqlite3.h>

#include "account_schema.h"

namespace orvane::accountd {

namespace {

// E-mails and desktop names are unique without regard to (ASCII) case.
std::string Key(std::string_view text) {
  std::string key(text);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return key;
}

// One prepared statement; parameters are bound in order.
class Statement {
 public:
  // When preparing fails the statement stays null: binds do nothing and Step reports SQLITE_ERROR,
  // so callers report the preparing error through Failed.
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which matters because callers bind temporaries
    // such as the result of Key.
    if (stmt_) sqlite3_bind_text(stmt_, ++index_, text.data(), int(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, ++index_, value);
    return *this;
  }
  Statement& BindNull() {
    if (stmt_) sqlite3_bind_null(stmt_, ++index_);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  // True only for a statement that finished; a returned row counts as false, so this suits
  // statements that yield no rows.
  bool Run() { return Step() == SQLITE_DONE; }

  std::string Text(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              size_t(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int index_ = 0;
};

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

StoreStatus Failed(sqlite3* db) {
  return {StoreResult::kFailed, sqlite3_errmsg(db)};
}

// A write transaction that takes the database's write lock at once, so that what it reads stays
// true until it commits; rolled back unless committed.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at BEGIN; waiting for it is bounded by the busy timeout set in
  // Open.
  explicit Transaction(sqlite3* db) : db_(db), begun_(Exec(db, "BEGIN IMMEDIATE")) {}
  ~Transaction() {
    // Any return before Commit lands here and undoes every write of the transaction.
    if (begun_) Exec(db_, "ROLLBACK");
  }
  bool begun() const { return begun_; }
  bool Commit() {
    if (!Exec(db_, "COMMIT")) return false;
    begun_ = false;
    return true;
  }

 private:
  sqlite3* db_;
  bool begun_;
};

constexpr const char* kAccountColumns =
    "user_unique_id, email, user_name, creation_date, activated, email_confirmed, country, "
    "password_hash, next_computer_number";

AccountRecord ReadAccount(const Statement& s) {
  // Positions follow kAccountColumns; changing one means changing the other.
  return {s.Text(0),     s.Text(1), s.Text(2), s.Int(3),         s.Int(4) != 0,
          s.Int(5) != 0, s.Text(6), s.Text(7), int32_t(s.Int(8))};
}

constexpr const char* kDesktopColumns =
    "server_id, user_unique_id, server_name, server_description, computer_number, product_id, "
    "server_signature, activated, computer_id, os_id";

DesktopRecord ReadDesktop(const Statement& s) {
  DesktopRecord d{s.Text(0), s.Text(1), s.Text(2),     s.Text(3),   int32_t(s.Int(4)),
                  s.Text(5), s.Text(6), s.Int(7) != 0, std::nullopt};
  // A NULL computer_id means unbound, so boundTo stays empty and os_id is not read.
  if (!s.IsNull(8)) d.boundTo = DesktopBinding{uint32_t(s.Int(8)), s.Text(9)};
  return d;
}

// The schema version of the file; -1 when it cannot be read (for example, not a database).
int64_t SchemaVersion(sqlite3* db) {
  Statement version(db, "PRAGMA user_version");
  return version.Step() == SQLITE_ROW ? version.Int(0) : -1;
}

std::string Sql(std::initializer_list<std::string_view> parts) {
  std::string sql;
  for (std::string_view part : parts) sql += part;
  return sql;
}

}  // namespace

std::unique_ptr<SqliteAccountStorage> SqliteAccountStorage::Open(const std::string& path,
                                                                 std::string& error) {
  sqlite3* db = nullptr;
  // A link at the database's name is refused, not followed.
  int rc = sqlite3_open_v2(
      path.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
      nullptr);
  // Owning the handle from here, even when opening failed, lets every early return below close it
  // through the destructor.
  std::unique_ptr<SqliteAccountStorage> storage(new SqliteAccountStorage(db));
  auto fail = [&](const std::string& why) {
    error = "cannot use " + path + ": " + why;
    return nullptr;
  };
  if (rc != SQLITE_OK) return fail(db ? sqlite3_errmsg(db) : "out of memory");
  // Waits up to 5000 ms for a lock held by another process before a call fails as busy.
  sqlite3_busy_timeout(db, 5000);
  // Extended codes let Step return SQLITE_CONSTRAINT_UNIQUE and SQLITE_CONSTRAINT_PRIMARYKEY,
  // which the methods below turn into kConflict. Without this they would get plain
  // SQLITE_CONSTRAINT and report kFailed.
  sqlite3_extended_result_codes(db, 1);
  // Reading the version is the first access to the file: a file that is not a database fails here.
  int64_t schema = SchemaVersion(db);
  if (schema < 0) return fail(sqlite3_errmsg(db));
  if (schema > kAccountSchemaVersion) {
    return fail("it was made by a newer version of orvane_accountd (schema " +
                std::to_string(schema) + ")");
  }
  // Set only after the version check, so a file from a newer version is refused before anything
  // about it is changed.
  if (!Exec(db, "PRAGMA journal_mode = WAL") || !Exec(db, "PRAGMA synchronous = FULL") ||
      !Exec(db, "PRAGMA foreign_keys = ON")) {
    return fail(sqlite3_errmsg(db));
  }
  if (schema < kAccountSchemaVersion) {
    Transaction transaction(db);
    if (!transaction.begun()) return fail(sqlite3_errmsg(db));
    // Another process may have made or migrated the tables while this one waited for the lock.
    for (int64_t version = SchemaVersion(db); version < kAccountSchemaVersion; ++version) {
      std::string setVersion = "PRAGMA user_version = " + std::to_string(version + 1);
      if (!Exec(db, kAccountSchemaSteps[version]) || !Exec(db, setVersion.c_str())) {
        return fail(sqlite3_errmsg(db));
      }
    }
    // The steps and the version numbers commit together, so a failure leaves the file at its old
    // version.
    if (!transaction.Commit()) return fail(sqlite3_errmsg(db));
  }
  return storage;
}

SqliteAccountStorage::~SqliteAccountStorage() {
  sqlite3_close_v2(db_);
}

StoreStatus SqliteAccountStorage::AddAccount(const AccountRecord& a) {
  std::lock_guard lock(mutex_);
  // next_computer_number starts at 1 for a new account; AddDesktop hands out desktop numbers from
  // it.
  Statement s(db_,
              "INSERT INTO accounts (user_unique_id, email, email_key, user_name, creation_date, "
              "activated, email_confirmed, country, password_hash, next_computer_number) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
  s.Bind(a.userUniqueId).Bind(a.email).Bind(Key(a.email)).Bind(a.userName).Bind(a.creationDate);
  s.Bind(int64_t(a.activated)).Bind(int64_t(a.emailConfirmed)).Bind(a.country).Bind(a.passwordHash);
  int rc = s.Step();
  if (rc == SQLITE_DONE) return {};
  // A duplicate key becomes kConflict; any other failure keeps SQLite's message.
  if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
    return {StoreResult::kConflict, {}};
  }
  return Failed(db_);
}

StoreStatus SqliteAccountStorage::FindAccount(std::string_view emailOrId, AccountRecord& account) {
  std::lock_guard lock(mutex_);
  std::string sql = Sql({"SELECT ", kAccountColumns,
                         " FROM accounts WHERE email_key = ? OR user_unique_id = ? "
                         "ORDER BY email_key = ? DESC LIMIT 1"});
  Statement s(db_, sql.c_str());
  std::string key = Key(emailOrId);
  s.Bind(key).Bind(emailOrId).Bind(key);
  int rc = s.Step();
  if (rc == SQLITE_ROW) {
    account = ReadAccount(s);
    return {};
  }
  return rc == SQLITE_DONE ? StoreStatus{StoreResult::kNotFound, {}} : Failed(db_);
}

StoreStatus SqliteAccountStorage::ListAccounts(std::vector<AccountRecord>& accounts) {
  std::lock_guard lock(mutex_);
  // Sorted by the case-folded e-mail, so the order does not depend on how addresses were typed.
  std::string sql = Sql({"SELECT ", kAccountColumns, " FROM accounts ORDER BY email_key"});
  Statement s(db_, sql.c_str());
  // Cleared first; on a failure partway through, the vector keeps the rows read so far.
  accounts.clear();
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) accounts.push_back(ReadAccount(s));
  return rc == SQLITE_DONE ? StoreStatus{} : Failed(db_);
}

StoreStatus SqliteAccountStorage::SetPasswordHash(std::string_view userUniqueId,
                                                  std::string_view hash) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "UPDATE accounts SET password_hash = ? WHERE user_unique_id = ?");
  if (!s.Bind(hash).Bind(userUniqueId).Run()) return Failed(db_);
  // sqlite3_changes counts the rows this UPDATE touched: 1 means the account was there, 0 that no
  // account has that id.
  return {sqlite3_changes(db_) == 1 ? StoreResult::kDone : StoreResult::kNotFound, {}};
}

StoreStatus SqliteAccountStorage::RemoveAccount(std::string_view userUniqueId) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "DELETE FROM accounts WHERE user_unique_id = ?");
  if (!s.Bind(userUniqueId).Run()) return Failed(db_);
  return {sqlite3_changes(db_) == 1 ? StoreResult::kDone : StoreResult::kNotFound, {}};
}

StoreStatus SqliteAccountStorage::ListDesktops(std::string_view userUniqueId,
                                               std::vector<DesktopRecord>& desktops) {
  std::lock_guard lock(mutex_);
  std::string sql = Sql({"SELECT ", kDesktopColumns,
                         " FROM desktops WHERE user_unique_id = ? ORDER BY computer_number"});
  Statement s(db_, sql.c_str());
  s.Bind(userUniqueId);
  desktops.clear();
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) desktops.push_back(ReadDesktop(s));
  return rc == SQLITE_DONE ? StoreStatus{} : Failed(db_);
}

StoreStatus SqliteAccountStorage::AddDesktop(DesktopRecord& d) {
  std::lock_guard lock(mutex_);
  // The transaction keeps the read of next_computer_number, the insert and the increment as one
  // step, so two processes adding desktops for one account never get the same number.
  Transaction transaction(db_);
  if (!transaction.begun()) return Failed(db_);
  Statement number(db_, "SELECT next_computer_number FROM accounts WHERE user_unique_id = ?");
  int rc = number.Bind(d.userUniqueId).Step();
  if (rc == SQLITE_DONE) return {StoreResult::kNotFound, {}};
  if (rc != SQLITE_ROW) return Failed(db_);
  int32_t computerNumber = int32_t(number.Int(0));

  // A new desktop starts with an empty signature and no bound computer (NULL computer_id, empty
  // os_id).
  Statement insert(db_,
                   "INSERT INTO desktops (server_id, user_unique_id, server_name, name_key, "
                   "server_description, computer_number, product_id, server_signature, activated, "
                   "computer_id, os_id) VALUES (?, ?, ?, ?, ?, ?, ?, '', ?, NULL, '')");
  insert.Bind(d.serverId).Bind(d.userUniqueId).Bind(d.serverName).Bind(Key(d.serverName));
  insert.Bind(d.serverDescription).Bind(int64_t(computerNumber)).Bind(d.productId);
  insert.Bind(int64_t(d.activated));
  rc = insert.Step();
  // On a conflict or failure the transaction rolls back, so next_computer_number is raised only
  // for a desktop that was stored.
  if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
    return {StoreResult::kConflict, {}};
  }
  if (rc != SQLITE_DONE) return Failed(db_);
  Statement next(db_,
                 "UPDATE accounts SET next_computer_number = next_computer_number + 1 "
                 "WHERE user_unique_id = ?");
  if (!next.Bind(d.userUniqueId).Run() || !transaction.Commit()) return Failed(db_);
  // Mirrors what was stored, so the caller's record matches the row: its number, an empty
  // signature and no binding.
  d.computerNumber = computerNumber;
  d.serverSignature.clear();
  d.boundTo.reset();
  return {};
}

// Runs a one-parameter statement keyed by server_id: exactly one row changed is kDone, none is
// kNotFound.
StoreStatus SqliteAccountStorage::ChangeDesktop(const char* sql, std::string_view serverId) {
  std::lock_guard lock(mutex_);
  Statement s(db_, sql);
  if (!s.Bind(serverId).Run()) return Failed(db_);
  return {sqlite3_changes(db_) == 1 ? StoreResult::kDone : StoreResult::kNotFound, {}};
}

StoreStatus SqliteAccountStorage::RemoveDesktop(std::string_view serverId) {
  return ChangeDesktop("DELETE FROM desktops WHERE server_id = ?", serverId);
}

StoreStatus SqliteAccountStorage::ReleaseDesktop(std::string_view serverId) {
  return ChangeDesktop("UPDATE desktops SET computer_id = NULL, os_id = '' WHERE server_id = ?",
                       serverId);
}

StoreStatus SqliteAccountStorage::BindDesktop(std::string_view userUniqueId,
                                              std::string_view serverId,
                                              const DesktopBinding& computer,
                                              std::string_view productId,
                                              std::string_view signature, DesktopRecord& desktop) {
  std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  if (!transaction.begun()) return Failed(db_);
  std::string sql = Sql(
      {"SELECT ", kDesktopColumns, " FROM desktops WHERE server_id = ? AND user_unique_id = ?"});
  Statement find(db_, sql.c_str());
  int rc = find.Bind(serverId).Bind(userUniqueId).Step();
  // The desktop must belong to this user; one owned by another user reads as kNotFound.
  if (rc == SQLITE_DONE) return {StoreResult::kNotFound, {}};
  if (rc != SQLITE_ROW) return Failed(db_);
  desktop = ReadDesktop(find);
  if (!desktop.activated) return {StoreResult::kInactive, {}};
  // A desktop already bound to this same computer is bound again, refreshing the product and
  // signature; one bound elsewhere is kInUse.
  if (desktop.boundTo && desktop.boundTo->computerId != computer.computerId) {
    return {StoreResult::kInUse, {}};
  }

  // First frees any other desktop of this user that holds this computer, so afterwards the
  // computer is bound to just this one of the user's desktops. Example: computer 7 on desktop A,
  // now bound to B, leaves A unbound.
  Statement release(db_,
                    "UPDATE desktops SET computer_id = NULL, os_id = '' "
                    "WHERE user_unique_id = ? AND computer_id = ? AND server_id <> ?");
  release.Bind(userUniqueId).Bind(int64_t(computer.computerId)).Bind(serverId);
  Statement bind(db_,
                 "UPDATE desktops SET computer_id = ?, os_id = ?, product_id = ?, "
                 "server_signature = ? WHERE server_id = ?");
  bind.Bind(int64_t(computer.computerId)).Bind(computer.osId).Bind(productId).Bind(signature);
  bind.Bind(serverId);
  // Both updates and the commit succeed together or, through the rollback, not at all.
  if (!release.Run() || !bind.Run() || !transaction.Commit()) return Failed(db_);
  // Copies the new binding into the record read before the updates, so the caller sees the row as
  // written.
  desktop.boundTo = computer;
  desktop.productId = productId;
  desktop.serverSignature = signature;
  return {};
}

StoreStatus SqliteAccountStorage::CopyIn(const std::vector<AccountCopy>& accounts, bool merge) {
  std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  if (!transaction.begun()) return Failed(db_);
  Statement count(db_, "SELECT COUNT(*) FROM accounts");
  if (count.Step() != SQLITE_ROW) return Failed(db_);
  // Without merge, an account table with any rows is refused; with merge, the copies are added
  // alongside the existing accounts.
  if (count.Int(0) > 0 && !merge) {
    return {StoreResult::kConflict,
            "the database holds " + std::to_string(count.Int(0)) + " accounts already"};
  }
  for (const AccountCopy& copy : accounts) {
    const AccountRecord& a = copy.account;
    Statement account(db_,
                      "INSERT INTO accounts (user_unique_id, email, email_key, user_name, "
                      "creation_date, activated, email_confirmed, country, password_hash, "
                      "next_computer_number) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    account.Bind(a.userUniqueId).Bind(a.email).Bind(Key(a.email)).Bind(a.userName);
    account.Bind(a.creationDate).Bind(int64_t(a.activated)).Bind(int64_t(a.emailConfirmed));
    account.Bind(a.country).Bind(a.passwordHash).Bind(int64_t(a.nextComputerNumber));
    // Any conflict or failure returns inside the transaction, so the rollback removes every
    // account and desktop copied so far: the copy is all or nothing.
    int rc = account.Step();
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
      return {StoreResult::kConflict, "the account " + a.email + " is there already"};
    }
    if (rc != SQLITE_DONE) return Failed(db_);
    for (const DesktopRecord& d : copy.desktops) {
      Statement desktop(db_,
                        "INSERT INTO desktops (server_id, user_unique_id, server_name, name_key, "
                        "server_description, computer_number, product_id, server_signature, "
                        "activated, computer_id, os_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
      // The desktop's owner is taken from the account being copied, not from d.userUniqueId.
      desktop.Bind(d.serverId).Bind(a.userUniqueId).Bind(d.serverName).Bind(Key(d.serverName));
      desktop.Bind(d.serverDescription).Bind(int64_t(d.computerNumber)).Bind(d.productId);
      desktop.Bind(d.serverSignature).Bind(int64_t(d.activated));
      // An unbound desktop is written in the same form ReleaseDesktop leaves it: NULL computer_id
      // and empty os_id.
      if (d.boundTo) {
        desktop.Bind(int64_t(d.boundTo->computerId)).Bind(d.boundTo->osId);
      } else {
        desktop.BindNull().Bind(std::string_view(""));
      }
      rc = desktop.Step();
      if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
        return {StoreResult::kConflict, "the desktop " + d.serverId + " is there already"};
      }
      if (rc != SQLITE_DONE) return Failed(db_);
    }
  }
  if (!transaction.Commit()) return Failed(db_);
  return {};
}

StoreStatus SqliteAccountStorage::Count(StoreCounts& counts) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "SELECT (SELECT COUNT(*) FROM accounts), (SELECT COUNT(*) FROM desktops), "
              "(SELECT COUNT(*) FROM desktops WHERE computer_id IS NOT NULL)");
  if (s.Step() != SQLITE_ROW) return Failed(db_);
  counts = {s.Int(0), s.Int(1), s.Int(2)};
  return {};
}

StoreStatus SqliteAccountStorage::ChangeThrottle(std::string_view address, int64_t forgetBefore,
                                                 const std::function<void(ThrottleRow&)>& change) {
  std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  if (!transaction.begun()) return Failed(db_);
  // Rows with nothing in flight whose last change is older than forgetBefore are purged first;
  // zero or less skips the purge.
  if (forgetBefore > 0) {
    Statement forget(db_, "DELETE FROM login_throttle WHERE in_flight = 0 AND last_change < ?");
    if (!forget.Bind(forgetBefore).Run()) return Failed(db_);
  }
  Statement read(db_,
                 "SELECT failures, in_flight, not_before, last_failure, last_change "
                 "FROM login_throttle WHERE address = ?");
  int rc = read.Bind(address).Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Failed(db_);
  ThrottleRow row;
  if (rc == SQLITE_ROW) {
    row = {int(read.Int(0)), int(read.Int(1)), read.Int(2), read.Int(3), read.Int(4)};
  }
  // The callback changes the row while the write lock is held, so processes sharing the file
  // cannot lose each other's updates.
  change(row);
  // An empty row is deleted rather than stored, so addresses with nothing to remember leave no
  // row.
  if (row.empty()) {
    Statement remove(db_, "DELETE FROM login_throttle WHERE address = ?");
    if (!remove.Bind(address).Run()) return Failed(db_);
  } else {
    Statement write(db_,
                    "INSERT OR REPLACE INTO login_throttle (address, failures, in_flight, "
                    "not_before, last_failure, last_change) VALUES (?, ?, ?, ?, ?, ?)");
    write.Bind(address).Bind(int64_t(row.failures)).Bind(int64_t(row.inFlight));
    write.Bind(row.notBefore).Bind(row.lastFailure).Bind(row.lastChange);
    if (!write.Run()) return Failed(db_);
  }
  if (!transaction.Commit()) return Failed(db_);
  return {};
}

}  // namespace orvane::accountd
