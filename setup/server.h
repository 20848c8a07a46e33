// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "setup/meaningsimport.h"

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

// One setup command at a time on a server: two runs of the tool would each
// rebuild or fill the same tables under the other. Held, on a connection of
// its own, for as long as this lives (a killed run's lock ends with its
// connection): a row of the setup's own database, which no account of the
// program can see, let alone hold (setupbase.h). When another run holds it,
// says so on out and waits for it, for at most maxWait; then a SetupError
// says another run is busy.
class SetupLock {
public:
    SetupLock(const AdminOptions& admin, std::ostream& out, std::chrono::seconds maxWait = std::chrono::minutes(10));
    ~SetupLock();
    SetupLock(const SetupLock&) = delete;
    SetupLock& operator=(const SetupLock&) = delete;

private:
    Connection connection_;
};

// Statements for the setup; a refused one raises a SetupError with the
// server's reason and the statement (a password in it never shown). One that
// waits for a lock gives way to the shared reader's connections first (see
// readerguard.h).
void execute(Connection& connection, const Statement& statement);
std::vector<std::vector<std::string>> rows(Connection& connection, const Statement& statement);
// The first column of the first row, empty when there is none.
std::string scalar(Connection& connection, const Statement& statement);

} // namespace kv::setup
