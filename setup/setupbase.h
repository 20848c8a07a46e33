// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "db/connection.h"
#include "db/statement.h"

namespace kv::setup {

// The setup's own database, beside "kv": no account of the program may see
// it, so nothing there can be held or read by the shared reader. It holds
// the setup's lock (a row that a run keeps locked while it works) and the
// accounts the setup made, each with what it is for and for whom.
inline constexpr const char* SetupDatabase = "kvbeheer";

// The database and its tables, where missing. Needs an administrator.
void ensureSetupDatabase(Connection& admin);

// The lock: taken by locking the one row of kvbeheer.slot in a transaction
// the run keeps open (waiting at most seconds; 0: not at all, and an error
// when another holds it); the connection of a run that holds it (none when
// free).
Statement takeSetupLock(int seconds);
Statement setupLockHolder();

// What an account is to the setup: the reader every user of the computer
// shares, the program's own account that may change words, or a
// maintainer's (SELECT, INSERT) for one user of the computer.
enum class AccountKind { Reader, Program, Maintainer };
struct AccountMark {
    AccountKind kind = AccountKind::Program;
    std::string owner; // a maintainer's user on the computer
};
// The mark of user@host, none when the setup did not make it.
std::optional<AccountMark> accountMark(Connection& admin, const std::string& user, const std::string& host);
void markAccount(Connection& admin, const std::string& user, const std::string& host, const AccountMark& mark);

// "'user'@'host'", as messages and GRANT show an account.
std::string accountName(const std::string& user, const std::string& host);
// Rows of one privilege each (such as "SELECT ON kv.*", "SUPER ON *.*"):
// every right user@host has beyond USAGE.
Statement accountRights(const std::string& user, const std::string& host);

} // namespace kv::setup
