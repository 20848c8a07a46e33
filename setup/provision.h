// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>

#include "db/connection.h"
#include "setup/server.h"

namespace kv::setup {

class CommandLine;

inline constexpr const char* DefaultUser = "kwisvinder";
// The program on this machine connects to "localhost", which the client
// library reaches over the Unix socket; that is the account host it needs
// unless others share the server (--account-host).
inline constexpr const char* AccountHost = "localhost";

// A configuration's host that is this machine.
bool isLocalHost(const std::string& host);

// The server's mysql_native_password form of a password: '*' and the upper
// hex of SHA1(SHA1(password)); empty for an empty password. Sent instead of
// the password, so no server log can hold the password itself.
std::string nativePasswordHash(const std::string& password);

// 20 letters and digits from the kernel's random source; ~119 bits.
std::string generatePassword();

// UsageError for an empty (unless allowed), overlong or NUL-carrying text.
void checkAccountText(const std::string& text, const char* what, bool mayBeEmpty);

// SetupError unless kv.kvls exists with the program's layout.
void checkTableLayout(Connection& connection);

// --account-host of a command line, checked; else fallback.
std::string accountHostFrom(const CommandLine& line, const std::string& fallback = AccountHost);

// What an account of the program may do in database kv: everything the
// program and a maintainer's own INSERT need; add words (a maintainer:
// SELECT, INSERT); or only read (the machine's shared account, whose
// password every user of the machine can read).
enum class Rights { Full, AddWords, ReadOnly };

// The name of the machine's shared account, which only reads.
inline constexpr const char* ReaderAccount = "kwisvinder-lezer";

// Database, account user@accountHost, rights and table; each step only when
// missing, so a second run changes nothing and an interrupted one is
// finished by the next. An existing account keeps its password unless
// resetPassword.
void setUpDatabase(const AdminOptions& admin, const std::string& user, const std::string& password, bool resetPassword,
                   std::ostream& out, Rights rights = Rights::Full, const std::string& accountHost = AccountHost);

// The account user@accountHost with its rights on kv.*, made when missing
// (its password set when resetPassword), on a connection as administrator,
// and marked as the setup's (setupbase.h). The reader's rights and limits
// are set as readerguard.h says, whatever it had; the reader's name never
// gets more (a SetupError). A maintainer's account (AddWords, for the user
// owner of the computer) that exists must be the one the setup made for
// that user (checkMaintainerAccount).
void setUpAccount(Connection& admin, const std::string& user, const std::string& password, bool resetPassword, Rights rights,
                  std::ostream& out, const std::string& accountHost = AccountHost, const std::string& owner = {});

// SetupError unless the existing account user@accountHost is owner's
// maintainer account: marked so, or from before the marks with no more than
// SELECT and INSERT on kv.*.
void checkMaintainerAccount(Connection& admin, const std::string& user, const std::string& accountHost, const std::string& owner);

// The maintainer's account the setup makes for a user of the computer.
std::string maintainerAccount(const std::string& owner);

} // namespace kv::setup
