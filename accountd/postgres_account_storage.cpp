/*
 * Stores accounts, desktops and the sign-in throttle in PostgreSQL through libpq. Every public
 * call hands a lambda to Run, which takes a connection from a mutex-guarded pool (Acquire and
 * Release), wraps it in a Session and runs the work once more when a pooled connection died on its
 * first statement. Session runs the statements, notes a lost connection and turns failures and
 * refusals into StoreStatus values, rolling back any open transaction before the connection can
 * return to the pool. Changes of several steps open a transaction and lock the account row or the
 * tables, so calls from several processes take turns. Open connects once and runs PrepareSchema,
 * which creates or upgrades the tables under an advisory transaction lock before the storage is
 * handed out.
 */
#include "postgres_account_storage.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "account_schema.h"

namespace orvane::accountd {

namespace {

// How long a call waits for a connection of the pool when all are busy.
constexpr std::chrono::seconds kPoolWait{10};

// E-mails and desktop names are unique without regard to (ASCII) case.
std::string Key(std::string_view text) {
  std::string key(text);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return key;
}

using Param = std::optional<std::string>;

// Every parameter goes to the server as text; a bool passes through int64_t, so true is sent as
// "1".
Param Number(int64_t value) {
  return std::to_string(value);
}

// One statement's result.
class Result {
 public:
  // Owns the PGresult and frees it with PQclear when the Result goes away.
  explicit Result(PGresult* result) : result_(result, PQclear) {}

  bool ok() const {
    ExecStatusType status = PQresultStatus(result_.get());
    // COMMAND_OK covers statements without rows (BEGIN, INSERT, UPDATE), TUPLES_OK those that
    // return rows, zero rows included.
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  }
  // The SQLSTATE of a failure ("23505": a unique key taken); empty when there is none.
  std::string state() const {
    const char* state = PQresultErrorField(result_.get(), PG_DIAG_SQLSTATE);
    return state ? state : "";
  }
  int rows() const { return PQntuples(result_.get()); }
  // PQcmdTuples gives the affected row count as text, empty for statements without one, which atoi
  // reads as 0.
  int changed() const { return std::atoi(PQcmdTuples(result_.get())); }
  std::string Text(int row, int column) const {
    return std::string(PQgetvalue(result_.get(), row, column),
                       size_t(PQgetlength(result_.get(), row, column)));
  }
  int64_t Int(int row, int column) const {
    // A NULL value comes back from PQgetvalue as an empty string and so reads as 0, as does text
    // that is no number.
    return std::strtoll(PQgetvalue(result_.get(), row, column), nullptr, 10);
  }
  bool IsNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
};

bool IsTaken(const Result& result) {
  return result.state() == "23505";
}

// ReadAccount reads these by position: 0 to 2 text, 3 the creation date, 4 and 5 flags compared
// with 0, 6 and 7 text, 8 the next computer number; the order must stay in step with it.
constexpr const char* kAccountColumns =
    "user_unique_id, email, user_name, creation_date, activated, email_confirmed, country, "
    "password_hash, next_computer_number";

AccountRecord ReadAccount(const Result& r, int row) {
  return {r.Text(row, 0), r.Text(row, 1),     r.Text(row, 2),
          r.Int(row, 3),  r.Int(row, 4) != 0, r.Int(row, 5) != 0,
          r.Text(row, 6), r.Text(row, 7),     int32_t(r.Int(row, 8))};
}

// ReadDesktop reads these by position; a NULL computer_id (8) means the desktop is unbound, and
// os_id (9) is read only when it is not.
constexpr const char* kDesktopColumns =
    "server_id, user_unique_id, server_name, server_description, computer_number, product_id, "
    "server_signature, activated, computer_id, os_id";

DesktopRecord ReadDesktop(const Result& r, int row) {
  DesktopRecord d{r.Text(row, 0), r.Text(row, 1),         r.Text(row, 2),
                  r.Text(row, 3), int32_t(r.Int(row, 4)), r.Text(row, 5),
                  r.Text(row, 6), r.Int(row, 7) != 0,     std::nullopt};
  if (!r.IsNull(row, 8)) d.boundTo = DesktopBinding{uint32_t(r.Int(row, 8)), r.Text(row, 9)};
  return d;
}

// Joins the pieces so the column lists can be spliced into statements.
std::string Sql(std::initializer_list<std::string_view> parts) {
  std::string sql;
  for (std::string_view part : parts) sql += part;
  return sql;
}

}  // namespace

// One connection for one call: runs statements and tells a lost connection from a refusal.
class PostgresAccountStorage::Session {
 public:
  // reused tells whether the connection came from the idle pool; only then can a failure on the
  // first statement be put down to a connection that went stale while it waited.
  Session(pg_conn* connection, bool reused) : connection_(connection), reused_(reused) {}

  Result Exec(const std::string& sql, const std::vector<Param>& params = {}) {
    std::vector<const char*> values;
    // An empty Param becomes a null pointer, which PQexecParams sends as SQL NULL.
    for (const Param& p : params) values.push_back(p ? p->c_str() : nullptr);
    // Counted before running, so the session's first statement sees statements_ == 1 below.
    ++statements_;
    // Without parameters, several statements may go at once (the schema).
    Result result(params.empty() ? PQexec(connection_, sql.c_str())
                                 : PQexecParams(connection_, sql.c_str(), int(values.size()),
                                                nullptr, values.data(), nullptr, nullptr, 0));
    // A lost connection is remembered for broken(), and when it happens on the first statement for
    // lostAtOnce(), which lets Run retry the whole work.
    if (!result.ok() && Lost(result)) {
      lost_ = true;
      lostAtOnce_ = statements_ == 1;
    }
    return result;
  }
  // The failure as the storage reports it; the transaction, if any, is rolled back.
  StoreStatus Failure(const Result& result) {
    // PQerrorMessage holds the connection's latest error, here the failed statement's message;
    // libpq ends it with a newline, trimmed below.
    StoreStatus status{StoreResult::kFailed, PQerrorMessage(connection_)};
    while (!status.error.empty() && (status.error.back() == '\n' || status.error.back() == ' ')) {
      status.error.pop_back();
    }
    // On a lost connection no ROLLBACK is sent: broken() is then true, so Run closes the
    // connection instead of pooling it.
    status.unavailable = Lost(result);
    if (status.unavailable) {
      status.error = "the database cannot be reached: " + status.error;
    } else {
      Rollback();
    }
    return status;
  }
  // A refusal found by reading (nothing written yet, or to be undone).
  StoreStatus Refuse(StoreResult result, std::string error = {}) {
    // Rolling back leaves the connection idle, so Release can put it back in the pool.
    Rollback();
    return {result, std::move(error)};
  }
  void Rollback() {
    // Sends ROLLBACK in any state but idle, such as an open or a failed transaction; its result is
    // freed unchecked.
    if (PQtransactionStatus(connection_) != PQTRANS_IDLE) PQclear(PQexec(connection_, "ROLLBACK"));
  }

  // The connection went away (the server stopped or restarted), rather than refusing a statement.
  // Refusals from the server carry a SQLSTATE; a failure without one is libpq's own (the server
  // closed the connection), reported before the connection's status says so.
  bool Lost(const Result& result) const {
    std::string state = result.state();
    // A unique violation carries a SQLSTATE on a healthy connection and counts as a refusal; an
    // empty state, or one of class 08 or 57P, counts as lost.
    return PQstatus(connection_) == CONNECTION_BAD || state.empty() || state.starts_with("08") ||
           state.starts_with("57P");
  }
  // Only a pooled connection qualifies: a fresh connection failing at once points at the database
  // itself, where a retry would not help.
  bool lostAtOnce() const { return reused_ && lostAtOnce_; }
  bool broken() const { return PQstatus(connection_) == CONNECTION_BAD || lost_; }
  pg_conn* connection() const { return connection_; }

 private:
  pg_conn* connection_;
  bool reused_;
  int statements_ = 0;
  bool lost_ = false;
  bool lostAtOnce_ = false;
};

namespace {

// Returns an open connection with notices muted, or null with error set and the half-made
// connection freed.
pg_conn* Connect(const std::string& uri, std::string& error) {
  // The URI's own settings come last and win over these defaults.
  const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
  // expand_dbname set to 1 makes libpq read the dbname value as a full URI or connection string.
  const char* values[] = {"5", "orvane_accountd", uri.c_str(), nullptr};
  pg_conn* connection = PQconnectdbParams(keys, values, 1);
  if (connection && PQstatus(connection) == CONNECTION_OK) {
    // Notices (such as "relation exists, skipping") are not for the service's log.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    return connection;
  }
  // A null connection means libpq could not even allocate its object, so there is no message to
  // take.
  error = connection ? PQerrorMessage(connection) : "out of memory";
  while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
  error = "the database cannot be reached: " + error;
  PQfinish(connection);
  return nullptr;
}

// Makes or migrates the tables under a lock that other starting processes wait for. Empty when the
// database is ready; else why it cannot be used (and nothing was changed).
std::string PrepareSchema(PostgresAccountStorage::Session& session) {
  // Failure rolls back the open transaction unless the connection is lost, and only its message is
  // kept.
  auto failed = [&](const Result& r) { return session.Failure(r).error; };
  Result begun = session.Exec("BEGIN");
  if (!begun.ok()) return failed(begun);
  // Any number of our own: only processes of this service take it.
  Result locked = session.Exec("SELECT pg_advisory_xact_lock(7406110)");
  if (!locked.ok()) return failed(locked);
  // Column 0 tells whether schema_version exists, column 1 how many tables the current schema
  // holds; together they tell a fresh database, one of ours and one used by something else.
  Result found = session.Exec(
      "SELECT to_regclass('schema_version') IS NOT NULL, "
      "(SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema())");
  if (!found.ok()) return failed(found);
  int64_t version = 0;
  // libpq returns a boolean as the text "t" or "f".
  if (found.Text(0, 0) == "t") {
    Result read = session.Exec("SELECT MAX(version) FROM schema_version");
    if (!read.ok()) return failed(read);
    // An empty schema_version table gives NULL, read as 0, which the check below then refuses as
    // unknown version 0.
    version = read.Int(0, 0);
    if (version > kAccountSchemaVersion) {
      session.Rollback();
      return "it was made by a newer version of orvane_accountd (schema " +
             std::to_string(version) + ")";
    }
    // Versions 0 and 1 are refused, so an existing schema_version must hold 2 or more before any
    // step runs from it.
    if (version < 2) {
      session.Rollback();
      return "its schema_version table holds an unknown version (" + std::to_string(version) + ")";
    }
  } else if (found.Int(0, 1) > 0) {
    session.Rollback();
    return "it holds tables of something other than orvane_accountd";
  }
  // Each step's index is the version it starts from: a fresh database runs steps 0 to
  // kAccountSchemaVersion - 1, one at version 3 starts at step 3. All run in this one transaction,
  // so a failed step leaves nothing changed.
  for (; version < kAccountSchemaVersion; ++version) {
    Result step = session.Exec(kAccountSchemaSteps[version]);
    if (!step.ok()) return failed(step);
  }
  Result committed = session.Exec("COMMIT");
  return committed.ok() ? std::string() : failed(committed);
}

}  // namespace

std::unique_ptr<PostgresAccountStorage> PostgresAccountStorage::Open(const std::string& uri,
                                                                     std::string& error,
                                                                     size_t poolSize) {
  std::unique_ptr<PostgresAccountStorage> storage(
      new PostgresAccountStorage(uri, std::max<size_t>(poolSize, 1)));
  bool reused = false;
  // The first connection also proves the URI works; reused stays false, as the pool is still
  // empty.
  pg_conn* connection = storage->Acquire(reused, error);
  if (!connection) return nullptr;
  // Marked as not reused, so a failure here is never retried.
  Session session(connection, false);
  error = PrepareSchema(session);
  // Released before the error is checked, so that on failure the storage's destructor closes it
  // with the rest of the idle pool.
  storage->Release(connection);
  if (!error.empty()) return nullptr;
  return storage;
}

PostgresAccountStorage::~PostgresAccountStorage() {
  for (pg_conn* connection : idle_) PQfinish(connection);
}

pg_conn* PostgresAccountStorage::Acquire(bool& reused, std::string& error) {
  {
    std::unique_lock lock(mutex_);
    // Waits up to kPoolWait for an idle connection or a free slot below poolSize_; Release and
    // failed connects notify returned_. Example: poolSize 4 with four calls running makes a fifth
    // wait until one returns, or fail after 10 seconds.
    if (!returned_.wait_for(lock, kPoolWait, [&] { return !idle_.empty() || open_ < poolSize_; })) {
      error = "all " + std::to_string(poolSize_) + " database connections stayed busy";
      return nullptr;
    }
    // The most recently returned connection is taken first.
    if (!idle_.empty()) {
      pg_conn* connection = idle_.back();
      idle_.pop_back();
      reused = true;
      return connection;
    }
    // The slot is counted before connecting, so callers connecting at the same time cannot open
    // more than poolSize_ between them.
    ++open_;
  }
  // Connecting takes a round trip or a time-out: not under the lock.
  reused = false;
  pg_conn* connection = Connect(uri_, error);
  // A failed connect gives its slot back and wakes one waiter, which may then try to connect
  // itself.
  if (!connection) {
    std::lock_guard lock(mutex_);
    --open_;
    returned_.notify_one();
  }
  return connection;
}

void PostgresAccountStorage::Release(pg_conn* connection) {
  // Only a healthy connection outside any transaction goes back; one left inside a transaction
  // would carry its locks and state into the next call.
  bool keep =
      PQstatus(connection) == CONNECTION_OK && PQtransactionStatus(connection) == PQTRANS_IDLE;
  if (!keep) PQfinish(connection);
  std::lock_guard lock(mutex_);
  if (keep) {
    idle_.push_back(connection);
  } else {
    // A closed connection frees its slot for a new one.
    --open_;
  }
  returned_.notify_one();
}

StoreStatus PostgresAccountStorage::Run(const std::function<StoreStatus(Session&)>& work) {
  // At most two attempts: retry can be set only while attempt is 0.
  for (int attempt = 0;; ++attempt) {
    bool reused = false;
    std::string error;
    pg_conn* connection = Acquire(reused, error);
    // Acquire's failures, a busy pool or an unreachable database, are both reported as
    // unavailable.
    if (!connection) {
      StoreStatus status{StoreResult::kFailed, error};
      status.unavailable = true;
      return status;
    }
    Session session(connection, reused);
    StoreStatus status = work(session);
    // Decided before the connection is handed back, while the session still describes it; a
    // retry's status replaces this attempt's.
    bool retry = session.lostAtOnce() && attempt == 0;
    // A broken connection is closed here instead of pooled, and its slot is freed for waiters.
    if (session.broken()) {
      PQfinish(connection);
      std::lock_guard lock(mutex_);
      --open_;
      returned_.notify_one();
    } else {
      Release(connection);
    }
    if (!retry) return status;
  }
}

StoreStatus PostgresAccountStorage::AddAccount(const AccountRecord& a) {
  return Run([&](Session& s) -> StoreStatus {
    // email_key holds Key(email), the lower-cased form that uniqueness of e-mails is judged by; a
    // new account's desktops are numbered from 1.
    Result r = s.Exec(
        "INSERT INTO accounts (user_unique_id, email, email_key, user_name, creation_date, "
        "activated, email_confirmed, country, password_hash, next_computer_number) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, 1)",
        {a.userUniqueId, a.email, Key(a.email), a.userName, Number(a.creationDate),
         Number(a.activated), Number(a.emailConfirmed), a.country, a.passwordHash});
    if (r.ok()) return {};
    // A unique-key violation becomes kConflict; no transaction is open, so Refuse's rollback does
    // nothing here.
    if (IsTaken(r)) return s.Refuse(StoreResult::kConflict);
    return s.Failure(r);
  });
}

StoreStatus PostgresAccountStorage::FindAccount(std::string_view emailOrId,
                                                AccountRecord& account) {
  return Run([&](Session& s) -> StoreStatus {
    Result r = s.Exec(Sql({"SELECT ", kAccountColumns,
                           " FROM accounts WHERE email_key = $1 OR user_unique_id = $2 "
                           "ORDER BY email_key = $1 DESC LIMIT 1"}),
                      {Key(emailOrId), std::string(emailOrId)});
    if (!r.ok()) return s.Failure(r);
    // Not found is an answer, not a failure, so no error text goes with it.
    if (r.rows() == 0) return {StoreResult::kNotFound, {}};
    account = ReadAccount(r, 0);
    return {};
  });
}

StoreStatus PostgresAccountStorage::ListAccounts(std::vector<AccountRecord>& accounts) {
  return Run([&](Session& s) -> StoreStatus {
    Result r = s.Exec(Sql({"SELECT ", kAccountColumns, " FROM accounts ORDER BY email_key"}));
    if (!r.ok()) return s.Failure(r);
    // Cleared only after the query succeeded, so a failure leaves the caller's list as it was.
    accounts.clear();
    for (int row = 0; row < r.rows(); ++row) accounts.push_back(ReadAccount(r, row));
    return {};
  });
}

StoreStatus PostgresAccountStorage::SetPasswordHash(std::string_view userUniqueId,
                                                    std::string_view hash) {
  return Run([&](Session& s) -> StoreStatus {
    Result r = s.Exec("UPDATE accounts SET password_hash = $1 WHERE user_unique_id = $2",
                      {std::string(hash), std::string(userUniqueId)});
    if (!r.ok()) return s.Failure(r);
    // changed() is 1 when the id exists and 0 when it does not, giving kNotFound.
    return {r.changed() == 1 ? StoreResult::kDone : StoreResult::kNotFound, {}};
  });
}

StoreStatus PostgresAccountStorage::RemoveAccount(std::string_view userUniqueId) {
  return Run([&](Session& s) -> StoreStatus {
    Result r =
        s.Exec("DELETE FROM accounts WHERE user_unique_id = $1", {std::string(userUniqueId)});
    if (!r.ok()) return s.Failure(r);
    return {r.changed() == 1 ? StoreResult::kDone : StoreResult::kNotFound, {}};
  });
}

StoreStatus PostgresAccountStorage::ListDesktops(std::string_view userUniqueId,
                                                 std::vector<DesktopRecord>& desktops) {
  return Run([&](Session& s) -> StoreStatus {
    Result r = s.Exec(Sql({"SELECT ", kDesktopColumns,
                           " FROM desktops WHERE user_unique_id = $1 ORDER BY computer_number"}),
                      {std::string(userUniqueId)});
    if (!r.ok()) return s.Failure(r);
    // As in ListAccounts, the caller's list changes only when the query succeeded.
    desktops.clear();
    for (int row = 0; row < r.rows(); ++row) desktops.push_back(ReadDesktop(r, row));
    return {};
  });
}

StoreStatus PostgresAccountStorage::AddDesktop(DesktopRecord& d) {
  return Run([&](Session& s) -> StoreStatus {
    Result r = s.Exec("BEGIN");
    if (!r.ok()) return s.Failure(r);
    // The account's row lock orders the numbers of desktops added at the same time.
    r = s.Exec("SELECT next_computer_number FROM accounts WHERE user_unique_id = $1 FOR UPDATE",
               {d.userUniqueId});
    if (!r.ok()) return s.Failure(r);
    // No account row: refuse, and roll back the transaction that was opened.
    if (r.rows() == 0) return s.Refuse(StoreResult::kNotFound);
    // The number is taken under the row lock and committed together with the increment, so
    // desktops added at the same time get distinct numbers. Example: next_computer_number 3 gives
    // this desktop 3 and leaves 4.
    int32_t computerNumber = int32_t(r.Int(0, 0));
    r = s.Exec(
        "INSERT INTO desktops (server_id, user_unique_id, server_name, name_key, "
        "server_description, computer_number, product_id, server_signature, activated, "
        "computer_id, os_id) VALUES ($1, $2, $3, $4, $5, $6, $7, '', $8, NULL, '')",
        {d.serverId, d.userUniqueId, d.serverName, Key(d.serverName), d.serverDescription,
         Number(computerNumber), d.productId, Number(d.activated)});
    // A unique-key violation becomes kConflict, with the transaction rolled back.
    if (!r.ok()) return IsTaken(r) ? s.Refuse(StoreResult::kConflict) : s.Failure(r);
    r = s.Exec(
        "UPDATE accounts SET next_computer_number = next_computer_number + 1 "
        "WHERE user_unique_id = $1",
        {d.userUniqueId});
    if (!r.ok()) return s.Failure(r);
    r = s.Exec("COMMIT");
    if (!r.ok()) return s.Failure(r);
    // The caller's record is updated only after COMMIT, to match the stored row.
    d.computerNumber = computerNumber;
    d.serverSignature.clear();
    d.boundTo.reset();
    return {};
  });
}

StoreStatus PostgresAccountStorage::RemoveDesktop(std::string_view serverId) {
  return Run([&](Session& s) -> StoreStatus {
    Result r = s.Exec("DELETE FROM desktops WHERE server_id = $1", {std::string(serverId)});
    if (!r.ok()) return s.Failure(r);
    return {r.changed() == 1 ? StoreResult::kDone : StoreResult::kNotFound, {}};
  });
}

StoreStatus PostgresAccountStorage::ReleaseDesktop(std::string_view serverId) {
  return Run([&](Session& s) -> StoreStatus {
    // kNotFound only when no desktop has this id; one already unbound still counts as done, since
    // the row matches.
    Result r = s.Exec("UPDATE desktops SET computer_id = NULL, os_id = '' WHERE server_id = $1",
                      {std::string(serverId)});
    if (!r.ok()) return s.Failure(r);
    return {r.changed() == 1 ? StoreResult::kDone : StoreResult::kNotFound, {}};
  });
}

StoreStatus PostgresAccountStorage::BindDesktop(
    std::string_view userUniqueId, std::string_view serverId, const DesktopBinding& computer,
    std::string_view productId, std::string_view signature, DesktopRecord& desktop) {
  return Run([&](Session& s) -> StoreStatus {
    const std::string user(userUniqueId), server(serverId);
    Result r = s.Exec("BEGIN");
    if (!r.ok()) return s.Failure(r);
    // Every binding of an account holds the account's row until it commits: bindings from other
    // processes see what it decided, so of two computers asking for one desktop exactly one wins.
    r = s.Exec("SELECT 1 FROM accounts WHERE user_unique_id = $1 FOR UPDATE", {user});
    // A missing account locks nothing and is not refused here; the desktop lookup below then finds
    // no row for it.
    if (!r.ok()) return s.Failure(r);
    // The desktop must belong to this account; another account's server id gives kNotFound.
    r = s.Exec(Sql({"SELECT ", kDesktopColumns,
                    " FROM desktops WHERE server_id = $1 AND user_unique_id = $2"}),
               {server, user});
    if (!r.ok()) return s.Failure(r);
    if (r.rows() == 0) return s.Refuse(StoreResult::kNotFound);
    desktop = ReadDesktop(r, 0);
    if (!desktop.activated) return s.Refuse(StoreResult::kInactive);
    // A desktop bound to the same computer may be bound again, renewing product and signature;
    // bound to another computer it is in use.
    if (desktop.boundTo && desktop.boundTo->computerId != computer.computerId) {
      return s.Refuse(StoreResult::kInUse);
    }
    // A computer holds at most one desktop of the account, so its other bindings there are cleared
    // first. Example: computer 7 bound to desktop A now binds B, and A becomes unbound.
    r = s.Exec(
        "UPDATE desktops SET computer_id = NULL, os_id = '' "
        "WHERE user_unique_id = $1 AND computer_id = $2 AND server_id <> $3",
        {user, Number(computer.computerId), server});
    if (!r.ok()) return s.Failure(r);
    r = s.Exec(
        "UPDATE desktops SET computer_id = $1, os_id = $2, product_id = $3, "
        "server_signature = $4 WHERE server_id = $5",
        {Number(computer.computerId), computer.osId, std::string(productId), std::string(signature),
         server});
    if (!r.ok()) return s.Failure(r);
    r = s.Exec("COMMIT");
    if (!r.ok()) return s.Failure(r);
    // The returned record is brought in line with the committed row.
    desktop.boundTo = computer;
    desktop.productId = productId;
    desktop.serverSignature = signature;
    return {};
  });
}

StoreStatus PostgresAccountStorage::CopyIn(const std::vector<AccountCopy>& accounts, bool merge) {
  return Run([&](Session& s) -> StoreStatus {
    Result r = s.Exec("BEGIN");
    if (!r.ok()) return s.Failure(r);
    // Other writers wait until the copy is in or undone.
    r = s.Exec("LOCK TABLE accounts, desktops IN SHARE ROW EXCLUSIVE MODE");
    if (!r.ok()) return s.Failure(r);
    r = s.Exec("SELECT COUNT(*) FROM accounts");
    if (!r.ok()) return s.Failure(r);
    // Without merge the target must hold no accounts; with merge the copies go beside existing
    // ones, but any key clash still undoes the whole copy.
    if (r.Int(0, 0) > 0 && !merge) {
      return s.Refuse(StoreResult::kConflict,
                      "the database holds " + r.Text(0, 0) + " accounts already");
    }
    for (const AccountCopy& copy : accounts) {
      const AccountRecord& a = copy.account;
      r = s.Exec(
          "INSERT INTO accounts (user_unique_id, email, email_key, user_name, creation_date, "
          "activated, email_confirmed, country, password_hash, next_computer_number) "
          "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
          {a.userUniqueId, a.email, Key(a.email), a.userName, Number(a.creationDate),
           Number(a.activated), Number(a.emailConfirmed), a.country, a.passwordHash,
           Number(a.nextComputerNumber)});
      if (!r.ok()) {
        if (!IsTaken(r)) return s.Failure(r);
        // Names the first clashing e-mail; everything copied so far is rolled back.
        return s.Refuse(StoreResult::kConflict, "the account " + a.email + " is there already");
      }
      for (const DesktopRecord& d : copy.desktops) {
        // An unbound desktop gets NULL computer_id and an empty os_id, as AddDesktop makes them.
        Param computerId = d.boundTo ? Number(d.boundTo->computerId) : std::nullopt;
        r = s.Exec(
            "INSERT INTO desktops (server_id, user_unique_id, server_name, name_key, "
            "server_description, computer_number, product_id, server_signature, activated, "
            "computer_id, os_id) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
            {d.serverId, a.userUniqueId, d.serverName, Key(d.serverName), d.serverDescription,
             Number(d.computerNumber), d.productId, d.serverSignature, Number(d.activated),
             computerId, d.boundTo ? d.boundTo->osId : std::string()});
        if (!r.ok()) {
          if (!IsTaken(r)) return s.Failure(r);
          return s.Refuse(StoreResult::kConflict,
                          "the desktop " + d.serverId + " is there already");
        }
      }
    }
    r = s.Exec("COMMIT");
    if (!r.ok()) return s.Failure(r);
    return {};
  });
}

StoreStatus PostgresAccountStorage::Count(StoreCounts& counts) {
  return Run([&](Session& s) -> StoreStatus {
    // All three counts come from one statement and so from one snapshot.
    Result r = s.Exec(
        "SELECT (SELECT COUNT(*) FROM accounts), (SELECT COUNT(*) FROM desktops), "
        "(SELECT COUNT(*) FROM desktops WHERE computer_id IS NOT NULL)");
    if (!r.ok()) return s.Failure(r);
    counts = {r.Int(0, 0), r.Int(0, 1), r.Int(0, 2)};
    return {};
  });
}

StoreStatus PostgresAccountStorage::ChangeThrottle(
    std::string_view address, int64_t forgetBefore,
    const std::function<void(ThrottleRow&)>& change) {
  return Run([&](Session& s) -> StoreStatus {
    const std::string key(address);
    // The throttle's rows live minutes and change twice with every sign-in: its commits do not
    // wait for the disk. A crash of the database server loses at most its last fraction of a
    // second of them, while accounts and bindings stay committed to disk.
    Result r = s.Exec("BEGIN; SET LOCAL synchronous_commit TO off");
    if (!r.ok()) return s.Failure(r);
    // A forgetBefore of 0 or less skips the cleanup; otherwise any address's row with no sign-in
    // in flight that last changed before it is dropped.
    if (forgetBefore > 0) {
      r = s.Exec("DELETE FROM login_throttle WHERE in_flight = 0 AND last_change < $1",
                 {Number(forgetBefore)});
      if (!r.ok()) return s.Failure(r);
    }
    // The row exists from here on, so that the lock below holds also for an address seen first.
    r = s.Exec(
        "INSERT INTO login_throttle (address, failures, in_flight, not_before, last_failure, "
        "last_change) VALUES ($1, 0, 0, 0, 0, 0) ON CONFLICT (address) DO NOTHING",
        {key});
    if (!r.ok()) return s.Failure(r);
    // FOR UPDATE makes concurrent changes to one address, from any process, wait for each other
    // until COMMIT.
    r = s.Exec(
        "SELECT failures, in_flight, not_before, last_failure, last_change FROM login_throttle "
        "WHERE address = $1 FOR UPDATE",
        {key});
    if (!r.ok()) return s.Failure(r);
    ThrottleRow row;
    // The insert above makes one row expected; with none, change gets a default-constructed row.
    if (r.rows() == 1) {
      row = {int(r.Int(0, 0)), int(r.Int(0, 1)), r.Int(0, 2), r.Int(0, 3), r.Int(0, 4)};
    }
    // change runs inside the transaction while the row lock is held.
    change(row);
    // When row.empty() is true after change, the row is deleted instead of stored.
    if (row.empty()) {
      r = s.Exec("DELETE FROM login_throttle WHERE address = $1", {key});
    } else {
      r = s.Exec(
          "UPDATE login_throttle SET failures = $2, in_flight = $3, not_before = $4, "
          "last_failure = $5, last_change = $6 WHERE address = $1",
          {key, Number(row.failures), Number(row.inFlight), Number(row.notBefore),
           Number(row.lastFailure), Number(row.lastChange)});
    }
    if (!r.ok()) return s.Failure(r);
    r = s.Exec("COMMIT");
    if (!r.ok()) return s.Failure(r);
    return {};
  });
}

}  // namespace orvane::accountd
