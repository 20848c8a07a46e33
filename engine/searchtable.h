// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/outcome.h"
#include "db/statement.h"

namespace kv {

// How the search table zoekvorm (engine/schema.h) stays in step with kvls,
// whoever writes to kvls: the setup's import, the add dialog, another copy of
// the program, a maintainer's own INSERT, UPDATE or DELETE.
//
// Triggers on kvls, in the writer's own transaction, put every word a write
// touches in a queue, zoekvorm_wachtrij; they compute nothing, so a large
// import stays quick. A catch-up, in C++ with the same searchFormsOf as the
// full build, takes words off the queue and writes their rows again from kvls
// (all spellings the table's collation counts as that word), in one
// transaction with taking them off. The extended search catches up before it
// searches; the setup after an import and as part of every build of the table.
//
// Catch-ups and a build of the table take turns through a named lock. A
// build reads kvls with the queue's last entry while no write is under way,
// fills zoekvorm_nieuw, brings it up to date with the entries that came since
// (leaving them queued), swaps it in with one RENAME and only then takes the
// entries off the queue: a kill at any point leaves the old table or the new
// one with the queue still holding what either lacks.

// The queue, and the three triggers on kvls (AFTER INSERT, UPDATE, DELETE)
// as CREATE TRIGGER IF NOT EXISTS. Without the queue table a write to kvls
// still succeeds; the word then waits for the next build.
Statement createSearchQueue();
const std::vector<Statement>& searchQueueTriggers();
// Rows of one count: the queue's triggers that are there.
Statement countSearchQueueTriggers();
// Rows of one count: the queued entries.
Statement countQueued();
// Rows of one value: the queue's last entry, 0 when empty.
Statement lastQueued();
// Rows of at most one entry: whether anything waits in the queue. Reads the
// queue alone, so a search table locked by a build does not hold it up.
Statement anythingQueued();
// Queues every word of kvls stored after the row with this id.
Statement queueWordsStoredAfter(std::uint64_t id);
// Takes the entries up to lastId off the queue.
Statement takeOffQueue(std::uint64_t lastId);

// The named lock catch-ups and builds take turns with.
inline constexpr const char* SearchTableLock = "kv.zoekvorm";

// Sends a statement and keeps its rows as strings: Connection::run or
// WordDatabase::run.
using RunStatement = std::function<Outcome(const Statement&, Rows&)>;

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
        Failed, // a statement failed; outcome says why
    };
    Status status = Status::Done;
    std::size_t entries = 0; // queue entries applied
    std::uint64_t lastId = 0; // the last entry applied (afterId when none)
    Outcome outcome;
};

// Applies the queued changes of kvls to the search table, 1000 entries per
// transaction, on a session whose database is "kv".
CatchUpResult catchUpSearchTable(const RunStatement& run, const CatchUpOptions& options = {});
// What a search catches up before it reads the table: after a large write
// by hand a search takes a share (a fraction of a second), later ones the
// rest; 'kwisvinder-setup gangbaarheid' all at once.
CatchUpOptions catchUpBeforeSearch();

} // namespace kv
