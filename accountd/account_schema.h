#pragma once

namespace orvane::accountd {

// The tables of the account service, in SQL that SQLite and PostgreSQL both accept. E-mails and
// desktop names are unique without regard to case through their lower-cased keys; booleans are 0
// and 1. A desktop bound to no computer has a null computer_id; a computer holds at most one
// desktop of an account.
inline constexpr const char* kAccountSchemaVersion1 = R"sql(
CREATE TABLE accounts (
  user_unique_id TEXT PRIMARY KEY,
  email TEXT NOT NULL,
  email_key TEXT NOT NULL UNIQUE,
  user_name TEXT NOT NULL,
  creation_date BIGINT NOT NULL,
  activated INTEGER NOT NULL,
  email_confirmed INTEGER NOT NULL,
  country TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  next_computer_number INTEGER NOT NULL
);
CREATE TABLE desktops (
  server_id TEXT PRIMARY KEY,
  user_unique_id TEXT NOT NULL REFERENCES accounts (user_unique_id) ON DELETE CASCADE,
  server_name TEXT NOT NULL,
  name_key TEXT NOT NULL,
  server_description TEXT NOT NULL,
  computer_number INTEGER NOT NULL,
  product_id TEXT NOT NULL,
  server_signature TEXT NOT NULL,
  activated INTEGER NOT NULL,
  computer_id BIGINT,
  os_id TEXT NOT NULL,
  UNIQUE (user_unique_id, name_key),
  UNIQUE (user_unique_id, computer_number),
  UNIQUE (user_unique_id, computer_id)
);
)sql";

// Version 2: the schema's version in a table of its own (SQLite files of version 1 kept it only in
// their header), and the password-throttle state that several service processes share.
inline constexpr const char* kAccountSchemaVersion2 = R"sql(
CREATE TABLE schema_version (
  version INTEGER NOT NULL
);
INSERT INTO schema_version (version) VALUES (2);
CREATE TABLE login_throttle (
  address TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  in_flight INTEGER NOT NULL,
  not_before BIGINT NOT NULL,
  last_failure BIGINT NOT NULL,
  last_change BIGINT NOT NULL
);
CREATE INDEX login_throttle_by_change ON login_throttle (last_change);
)sql";

// What takes a database from one version to the next: kAccountSchemaSteps[v] makes version v + 1.
// Later versions add a step that also sets schema_version.
inline constexpr const char* kAccountSchemaSteps[] = {kAccountSchemaVersion1,
                                                      kAccountSchemaVersion2};
inline constexpr int kAccountSchemaVersion = 2;

}  // namespace orvane::accountd
