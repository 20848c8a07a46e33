// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>

#include "db/connection.h"
#include "setup/server.h"

namespace kv::setup {

inline constexpr const char* DefaultUser = "kwisvinder";
// The program connects to "localhost", which the client library reaches
// over the Unix socket; that is the one account host it needs.
inline constexpr const char* AccountHost = "localhost";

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

// Database, account, rights and table; each step only when missing, so a
// second run changes nothing and an interrupted one is finished by the next.
// An existing account keeps its password unless resetPassword.
void setUpDatabase(const AdminOptions& admin, const std::string& user, const std::string& password, bool resetPassword,
                   std::ostream& out);

} // namespace kv::setup
