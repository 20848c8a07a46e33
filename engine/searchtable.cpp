// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/searchtable.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <QString>

#include "db/statements.h"
#include "engine/schema.h"
#include "engine/searchforms.h"
#include "engine/wordquery.h"

namespace kv {

namespace {

// Entries per transaction: a few statements each, of a size the server
// takes at once.
constexpr std::size_t EntriesPerBatch = 1000;

// Gives the column's text, or an empty string both when the row has fewer columns and when the
// column is NULL, so callers treat a NULL word as empty and skip it.
std::string fieldOf(const Row& row, std::size_t i)
{
    return i < row.size() && row[i] ? *row[i] : std::string();
}

// "(...)": the values, each quoted.
Statement inList(const std::vector<std::string>& values)
{
    // Quotes each value through value() and puts a comma before all but the first. For example,
    // {"kat", "kip"} becomes a list of two quoted values in parentheses, in the order given.
    Statement list("(");
    for (std::size_t i = 0; i < values.size(); ++i)
        list.sql(i ? "," : "").value(values[i]);
    return list.sql(")");
}

// Nothing queued after afterId, or no table to bring in step (no build
// yet): one short read, the usual case before a search.
Statement anyQueued(std::uint64_t afterId, const std::string& table)
{
    // The subquery over the search table matches no row, so NOT EXISTS holds whenever that table
    // is there. When the table is missing, the statement fails instead, so a missing search table
    // is reported like a missing queue.
    return Statement("SELECT id FROM zoekvorm_wachtrij WHERE id > " + std::to_string(afterId) +
                     " AND NOT EXISTS (SELECT 1 FROM " + table + " WHERE FALSE) LIMIT 1");
}

Statement queuedAfter(std::uint64_t afterId)
{
    // Reads in id order and at most EntriesPerBatch entries, so each round of the catch-up handles
    // one batch, and the batch's highest id bounds every entry it read.
    return Statement("SELECT id, woord FROM zoekvorm_wachtrij WHERE id > " + std::to_string(afterId) + " ORDER BY id LIMIT " +
                     std::to_string(EntriesPerBatch));
}

} // namespace

Statement anythingQueued()
{
    return Statement("SELECT id FROM zoekvorm_wachtrij LIMIT 1");
}

Statement createSearchQueue()
{
    return Statement(SearchQueueSchema);
}

const std::vector<Statement>& searchQueueTriggers()
{
    // A queue table dropped by hand must not make kvls refuse words
    // (1146: no such table); any other failure fails the write with it.
    static const std::string ignoreMissingQueue = "BEGIN DECLARE CONTINUE HANDLER FOR 1146 BEGIN END; ";
    // Built once, on the first call, and returned by reference. The update trigger queues both the
    // old and the new word, so a changed word loses the rows of its old spelling and gets rows for
    // the new one.
    static const std::vector<Statement> triggers{
        Statement("CREATE TRIGGER IF NOT EXISTS kvls_zoekvorm_erbij AFTER INSERT ON kvls FOR EACH ROW " + ignoreMissingQueue +
                  "INSERT INTO zoekvorm_wachtrij (woord) VALUES (NEW.woord); END"),
        Statement("CREATE TRIGGER IF NOT EXISTS kvls_zoekvorm_anders AFTER UPDATE ON kvls FOR EACH ROW " + ignoreMissingQueue +
                  "INSERT INTO zoekvorm_wachtrij (woord) VALUES (OLD.woord), (NEW.woord); END"),
        Statement("CREATE TRIGGER IF NOT EXISTS kvls_zoekvorm_eraf AFTER DELETE ON kvls FOR EACH ROW " + ignoreMissingQueue +
                  "INSERT INTO zoekvorm_wachtrij (woord) VALUES (OLD.woord); END"),
    };
    return triggers;
}

Statement countSearchQueueTriggers()
{
    // The backslashes make each underscore literal in LIKE, so only triggers whose names begin
    // with kvls_zoekvorm_ are counted; with all of them present the count is 3.
    return Statement("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = DATABASE() "
                     "AND EVENT_OBJECT_TABLE = 'kvls' AND TRIGGER_NAME LIKE 'kvls\\_zoekvorm\\_%'");
}

Statement countQueued()
{
    return Statement("SELECT COUNT(*) FROM zoekvorm_wachtrij");
}

Statement lastQueued()
{
    // MAX over no rows is NULL; COALESCE turns that into 0.
    return Statement("SELECT COALESCE(MAX(id), 0) FROM zoekvorm_wachtrij");
}

Statement queueWordsStoredAfter(std::uint64_t id)
{
    return Statement("INSERT INTO zoekvorm_wachtrij (woord) SELECT woord FROM kvls WHERE id > " + std::to_string(id));
}

Statement takeOffQueue(std::uint64_t lastId)
{
    // Entries queued after lastId, while a batch was being applied, have higher ids and stay in
    // the queue.
    return Statement("DELETE FROM zoekvorm_wachtrij WHERE id <= " + std::to_string(lastId));
}

CatchUpOptions catchUpBeforeSearch()
{
    CatchUpOptions options;
    // A batch holds at most 1000 entries, and the loop stops once entries reach maxEntries, so a
    // search applies at most one batch.
    options.maxEntries = 1000;
    return options;
}

CatchUpResult catchUpSearchTable(const RunStatement& run, const CatchUpOptions& options)
{
    CatchUpResult result;
    result.lastId = options.afterId;
    Rows rows;
    // Clears rows before each statement, so rows holds only that statement's result. A failure
    // marks the result Failed and keeps the failing outcome.
    auto ok = [&](const Statement& statement) {
        rows.clear();
        result.outcome = run(statement, rows);
        if (!result.outcome.ok())
            result.status = CatchUpResult::Status::Failed;
        return result.outcome.ok();
    };
    // A missing table overrides the Failed status set by ok() with NoQueue. An empty queue returns
    // Done with no entries.
    if (!ok(anyQueued(options.afterId, options.table))) {
        if (result.outcome.status == Outcome::Status::TableMissing)
            result.status = CatchUpResult::Status::NoQueue;
        return result;
    }
    if (rows.empty())
        return result;

    if (options.lock) {
        if (!ok(takeNamedLock(SearchTableLock, options.lockWaitSeconds)))
            return result;
        // Anything other than "1" in the lock's first field counts as Busy, including no row at
        // all. The lock was not taken, so nothing is released.
        if (rows.empty() || fieldOf(rows.front(), 0) != "1") {
            result.status = CatchUpResult::Status::Busy;
            return result;
        }
    }
    for (;;) {
        if (!ok(queuedAfter(result.lastId)) || rows.empty())
            break;
        // Moved out because the next call to ok() clears rows.
        const Rows queued = std::move(rows);
        std::vector<std::string> words;
        std::unordered_set<std::string> seen;
        std::uint64_t last = result.lastId;
        for (const Row& row : queued) {
            last = std::max<std::uint64_t>(last, std::stoull(fieldOf(row, 0)));
            const std::string word = fieldOf(row, 1);
            // Drops repeats and empty words. An insert and then a delete of "kat" queue it twice,
            // and one rewrite from kvls's current rows covers both entries.
            if (!word.empty() && seen.insert(word).second)
                words.push_back(word);
        }

        // Started even when every word was empty, so that taking the batch off the queue still
        // commits as one step.
        bool done = ok(startTransaction());
        if (done && !words.empty()) {
            // Every spelling the collation counts as one of these words, as
            // kvls holds them now: the rows of those words are written again.
            done = ok(Statement("DELETE FROM " + options.table + " WHERE woord IN ").append(inList(words))) &&
                ok(Statement("SELECT woord FROM kvls WHERE woord IN ").append(inList(words)));
            // A word no longer in kvls has had its rows deleted, and the select returns nothing
            // for it, so it simply drops out.
            const Rows stored = std::move(rows);
            if (done && !stored.empty()) {
                std::vector<std::string> forms;
                std::unordered_set<std::string> formSeen;
                for (const Row& row : stored) {
                    // Words that differ only in case, such as "Kat" and "kat", share one count
                    // form and are looked up once.
                    const std::string form = countForm(QString::fromStdString(fieldOf(row, 0))).toStdString();
                    if (formSeen.insert(form).second)
                        forms.push_back(form);
                }
                // Without counts (no gangbaarheid table yet) every count is 0.
                std::unordered_map<std::string, std::uint64_t> counts;
                Rows summed;
                // Sent through run rather than ok(), so a failure here leaves both status and
                // outcome untouched.
                if (run(Statement("SELECT vorm, SUM(aantal) FROM gangbaarheid WHERE vorm IN ")
                            .append(inList(forms))
                            .sql(" GROUP BY vorm"),
                        summed)
                        .ok())
                    for (const Row& row : summed)
                        counts[fieldOf(row, 0)] = std::stoull(fieldOf(row, 1));
                RowBatch insert(Statement("INSERT INTO " + options.table + " " + SearchFormColumns + " VALUES "), stored.size());
                for (const Row& row : stored) {
                    const std::string word = fieldOf(row, 0);
                    if (word.empty())
                        continue;
                    const QString text = QString::fromStdString(word);
                    const auto it = counts.find(countForm(text).toStdString());
                    // Clamped because readers convert aantal to std::uint32_t. For example, a
                    // summed count of 5000000000 is stored as 4294967295.
                    const std::uint64_t count = it == counts.end() ? 0 : std::min<std::uint64_t>(it->second, UINT32_MAX);
                    insert.add(searchFormRow(text, Statement(std::to_string(count))));
                }
                if (!insert.empty())
                    done = ok(insert.take());
            }
        }
        // With takeOff false, as while zoekvorm_nieuw is being filled, the entries stay queued;
        // lastId still moves past them, so the next read starts after them.
        if (done && options.takeOff)
            done = ok(takeOffQueue(last));
        if (done)
            done = ok(commit());
        if (!done) {
            const Outcome failed = result.outcome;
            // The rollback's own outcome is not kept; the result reports the statement that
            // failed.
            run(rollback(), rows);
            result.outcome = failed;
            result.status = CatchUpResult::Status::Failed;
            break;
        }
        // Counts every queue entry read, including repeats and empty words, not the rows written.
        result.entries += queued.size();
        result.lastId = last;
        // With maxEntries 0 there is no limit. The check runs only after a whole batch, so a limit
        // of 1500 stops after 2000 entries.
        if (options.maxEntries && result.entries >= options.maxEntries)
            break;
    }
    // Released on every path that reaches here, whether the loop finished or failed.
    if (options.lock)
        run(releaseNamedLock(SearchTableLock), rows);
    return result;
}

} // namespace kv
