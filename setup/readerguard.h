// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>

#include "db/connection.h"

namespace kv::setup {

struct AdminOptions;

// The reader's password is in the computer's hive, which every user of the
// computer can read, so anyone can log in as the reader. What keeps it from
// holding up the setup, a maintainer's add or anyone's connection:
//
// - its rights, set every run: SELECT on kv.* and nothing else, at most a
//   third of the server's connections, statements of at most
//   ReaderStatementSeconds;
// - a guard in the setup's database (a procedure the server's event
//   scheduler calls every GuardIntervalSeconds) that ends the reader's
//   connections holding a transaction open for ReaderTransactionSeconds
//   with locks or nothing to do, and statements that run past
//   GuardStatementSeconds: a session may raise its own statement limit,
//   and a statement that runs on may fill the server's temporary disk;
// - the setup's statements, which wait for a lock GiveWaySeconds at most,
//   then end the reader's connections in its way and try again
//   (giveWayAndRetry in server.cpp).
inline constexpr int ReaderStatementSeconds = 20;
inline constexpr int GuardStatementSeconds = 25;
inline constexpr int ReaderTransactionSeconds = 5;
inline constexpr int GuardIntervalSeconds = 2;
inline constexpr int GiveWaySeconds = 2;

// The reader's connections at most, for a server that takes maxConnections:
// a third, so the others always find room, and never fewer than 10.
unsigned readerConnections(unsigned long maxConnections);

// Sets the rights and limits of reader@host as above; says on out what it
// took away that was there.
void setReaderRights(Connection& admin, const std::string& reader, const std::string& host, std::ostream& out);

// The guard's procedure and event, and the event scheduler on (for this run
// of the server; the configuration file of a local server keeps it on, see
// keepEventSchedulerOn). Says on out when the server does not let it run.
void installReaderGuard(Connection& admin, const std::string& reader, std::ostream& out);

// The server's own configuration file for the event scheduler, on this
// computer when admin reaches it over the default socket as root: so the
// guard runs again after the server restarts. True when written.
bool keepEventSchedulerOn(const AdminOptions& admin, std::ostream& out);

// Ends the reader's connections that may hold a lock someone waits for: with
// all false those in a transaction or a statement, else every one. Returns
// how many it ended.
int endReaderConnections(Connection& admin, const std::string& reader, bool all);
// Ends the reader's connection that holds the named lock (GET_LOCK), if a
// reader's holds it; true when one was ended.
bool endReaderHolding(Connection& admin, const std::string& reader, const std::string& lockName);

} // namespace kv::setup
