/*
 * Copies every account with its desktops from an SQLite file into the storage named by --to, and
 * checks the copy by counts. The whole source is read into memory first, and its own Count must
 * equal what the lists held, else it changed during the read. The target is counted before and
 * after CopyIn, and the growth must equal the counts read, so with --merge only the added records
 * are compared.
 */
#include "migrate_command.h"

#include <filesystem>

#include "sqlite_account_storage.h"
#include "storage_choice.h"

namespace orvane::accountd {

namespace {

// For example {1, 3, 2} gives "1 account, 3 desktops (2 bound)".
std::string Counted(const StoreCounts& c) {
  return std::to_string(c.accounts) + (c.accounts == 1 ? " account, " : " accounts, ") +
         std::to_string(c.desktops) + (c.desktops == 1 ? " desktop" : " desktops") + " (" +
         std::to_string(c.bindings) + " bound)";
}

}  // namespace

int RunMigrate(const CommandLine& line, std::ostream& out, std::ostream& err) {
  auto fail = [&](const std::string& why) {
    err << "orvane_accountd: " << why << '\n';
    return 1;
  };
  std::error_code ec;
  // Opening would make an empty database of a mistyped name.
  if (!std::filesystem::is_regular_file(line.migrateFrom, ec)) {
    return fail("there is no database file " + line.migrateFrom);
  }
  std::string error;
  auto source = SqliteAccountStorage::Open(line.migrateFrom, error);
  if (!source) return fail(error);
  std::vector<AccountRecord> accounts;
  StoreStatus status = source->ListAccounts(accounts);
  std::vector<AccountCopy> copies;
  StoreCounts expected;
  // Stops at the first listing that fails; the status is checked after the loop.
  for (size_t i = 0; status.ok() && i < accounts.size(); ++i) {
    AccountCopy copy{accounts[i], {}};
    status = source->ListDesktops(copy.account.userUniqueId, copy.desktops);
    ++expected.accounts;
    expected.desktops += int64_t(copy.desktops.size());
    for (const DesktopRecord& d : copy.desktops) expected.bindings += d.boundTo ? 1 : 0;
    copies.push_back(std::move(copy));
  }
  StoreCounts counted;
  if (status.ok()) status = source->Count(counted);
  if (!status.ok()) return fail("reading " + line.migrateFrom + " failed: " + status.error);
  // Counts taken from the lists are compared with the source's own Count to catch writes between
  // the reads.
  if (!(counted == expected)) {
    return fail(line.migrateFrom + " changed while it was read; run migrate again");
  }

  auto target = OpenAccountStorage(line.migrateTo, error);
  if (!target) return fail(error);
  StoreCounts before, after;
  status = target->Count(before);
  if (status.ok()) status = target->CopyIn(copies, line.merge);
  // A conflict is reported apart from other failures, with the --merge hint only when it was not
  // given.
  if (status.result == StoreResult::kConflict) {
    return fail("nothing was copied: " + status.error +
                (line.merge ? "" : " (add --merge to add these accounts to them)"));
  }
  if (status.ok()) status = target->Count(after);
  if (!status.ok()) return fail("the target database failed: " + status.error);
  // E.g. a target of 2 accounts before and 5 after gained 3, which must equal the 3 read from the
  // source.
  const StoreCounts grown{after.accounts - before.accounts, after.desktops - before.desktops,
                          after.bindings - before.bindings};
  if (!(grown == expected)) {
    return fail("the counts differ after the copy: " + line.migrateFrom + " holds " +
                Counted(expected) + ", the target gained " + Counted(grown));
  }
  out << "Copied " << Counted(expected) << " from " << line.migrateFrom
      << "; the counts match. The target holds " << Counted(after) << " now.\n";
  return 0;
}

}  // namespace orvane::accountd
