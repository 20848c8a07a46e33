// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class Connection;

// How the search table zoekvorm (db/wordsearch.h) stays in step with kvls,
// whoever writes to kvls: the setup's import, the add dialog, another copy of
// the program, a maintainer's own INSERT, UPDATE or DELETE.
//
// Triggers on kvls, in the writer's own transaction, put every word a write
// touches in a queue, zoekvorm_wachtrij; they compute nothing, so a large
// import stays quick. A catch-up, in C++ with the same searchFormsOf as the
// full build, takes words off the queue and writes their rows again from kvls
// (all spellings the table's collation counts as that word), in one
// transaction with taking them off. Our window catches up before it searches;
// the setup after an import and as part of every build of the table.
//
// Catch-ups and a build of the table take turns through a named lock. A
// build reads kvls with the queue's last entry while no write is under way,
// fills zoekvorm_nieuw, brings it up to date with the entries that came since
// (leaving them queued), swaps it in with one RENAME and only then takes the
// entries off the queue: a kill at any point leaves the old table or the new
// one with the queue still holding what either lacks.
inline constexpr const char* SearchQueueTable = "zoekvorm_wachtrij";
inline constexpr const char* SearchQueueSchema = "CREATE TABLE IF NOT EXISTS zoekvorm_wachtrij ("
                                                 "id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, "
                                                 "woord VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NULL"
                                                 ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci";

// The three triggers on kvls (AFTER INSERT, UPDATE, DELETE), as CREATE
// TRIGGER IF NOT EXISTS statements. Without the queue table a write to kvls
// still succeeds; the word then waits for the next build.
const std::vector<std::string>& searchQueueTriggers();

// The named lock catch-ups and builds take turns with (GET_LOCK).
inline constexpr const char* SearchTableLock = "kv.zoekvorm";

struct CatchUpOptions {
    std::string table = "zoekvorm"; // or zoekvorm_nieuw while it is built
    std::uint64_t afterId = 0; // queue entries after this one
    bool takeOff = true; // take the entries applied off the queue
    std::size_t maxEntries = 0; // 0: all there are
    // The named lock: taken for the catch-up, waiting at most this long for
    // it (0: not at all); not taken when false, as within a build that holds it.
    bool lock = true;
    int lockWaitSeconds = 0;
};

struct CatchUpResult {
    enum class Status {
        Done, // the queue's entries applied (up to maxEntries)
        Busy, // a build or another catch-up holds the lock
        NoQueue, // the queue or the search table is missing (a setup before the queue, no build yet)
        Failed, // a statement failed; errorNumber and error say why
    };
    Status status = Status::Done;
    std::size_t entries = 0; // queue entries applied
    std::uint64_t lastId = 0; // the last entry applied (afterId when none)
    unsigned errorNumber = 0;
    std::string error;
};

// Applies the queued changes of kvls to the search table, 1000 entries per
// transaction. The connection's database is "kv".
CatchUpResult catchUpSearchTable(Connection& connection, const CatchUpOptions& options = {});

} // namespace kv
