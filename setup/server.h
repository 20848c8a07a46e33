// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"

namespace kv::setup {

class CommandLine;

// How the administrator reaches the server: the given socket, else the
// given host over TCP (encrypted when the server offers TLS), else the
// client library's default socket.
struct AdminOptions {
    std::string socket;
    std::string host;
    unsigned port = 0;
    std::string ca; // over TCP: check the server's certificate and name by this CA file
    bool requireTls = false; // over TCP: refuse a server without TLS
    std::string user = "root";
    std::string password;

    static AdminOptions from(const CommandLine& line);
    // "socket /run/mysqld/mysqld.sock" or "host db:3307", for messages.
    std::string where() const;
};

// Logs in on connection as the administrator (role empty) or as the given
// account; a SetupError says what failed and what to check.
void logInAsAdmin(Connection& connection, const AdminOptions& admin);
void logInAs(Connection& connection, const AdminOptions& admin, const std::string& user, const std::string& password);

// Statements for the setup; a refused one raises a SetupError with the
// server's reason and the statement (a password in it never shown).
void execute(Connection& connection, const Statement& statement);
std::vector<std::vector<std::string>> rows(Connection& connection, const Statement& statement);
// The first column of the first row, empty when there is none.
std::string scalar(Connection& connection, const Statement& statement);

} // namespace kv::setup
