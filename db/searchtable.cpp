// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/searchtable.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <mysqld_error.h>

#include "db/connection.h"
#include "db/searchforms.h"
#include "db/wordsearch.h"

namespace kv {

namespace {

// Entries per transaction: a few statements each, of a size the server
// takes at once.
constexpr std::size_t EntriesPerBatch = 1000;

// An index past the row's end and a NULL field both give "", so a NULL word reads as empty and is
// skipped below.
std::string fieldOf(const Row& row, std::size_t i)
{
    return i < row.size() && row[i] ? *row[i] : std::string();
}

// Gives 'a','b' for {"a","b"}, each value escaped by the connection; an empty vector gives "", so
// callers pass it only words they know are there.
std::string inList(Connection& c, const std::vector<std::string>& values)
{
    std::string list;
    for (const std::string& v : values)
        list += (list.empty() ? "'" : ",'") + c.escape(v) + "'";
    return list;
}

} // namespace

const std::vector<std::string>& searchQueueTriggers()
{
    // A queue table dropped by hand must not make kvls refuse words
    // (1146: no such table); any other failure fails the write with it.
    static const std::string ignoreMissingQueue = "BEGIN DECLARE CONTINUE HANDLER FOR 1146 BEGIN END; ";
    // Built once, on the first call. The UPDATE trigger queues the old word as well as the new
    // one, so a changed spelling also has its old rows taken out of the search table.
    static const std::vector<std::string> triggers{
        "CREATE TRIGGER IF NOT EXISTS kvls_zoekvorm_erbij AFTER INSERT ON kvls FOR EACH ROW " + ignoreMissingQueue +
            "INSERT INTO zoekvorm_wachtrij (woord) VALUES (NEW.woord); END",
        "CREATE TRIGGER IF NOT EXISTS kvls_zoekvorm_anders AFTER UPDATE ON kvls FOR EACH ROW " + ignoreMissingQueue +
            "INSERT INTO zoekvorm_wachtrij (woord) VALUES (OLD.woord), (NEW.woord); END",
        "CREATE TRIGGER IF NOT EXISTS kvls_zoekvorm_eraf AFTER DELETE ON kvls FOR EACH ROW " + ignoreMissingQueue +
            "INSERT INTO zoekvorm_wachtrij (woord) VALUES (OLD.woord); END",
    };
    return triggers;
}

// The connection's error is read at once in failed(), before any later statement can overwrite it.
CatchUpResult catchUpSearchTable(Connection& c, const CatchUpOptions& options)
{
    CatchUpResult result;
    result.lastId = options.afterId;
    auto failed = [&] {
        result.status = CatchUpResult::Status::Failed;
        result.errorNumber = c.errorNumber();
        result.error = c.errorText();
        return result;
    };
    // Nothing queued, or no table to bring in step (no build yet): one short
    // read, the usual case before a search.
    const std::optional<Rows> any = c.queryRows("SELECT id FROM zoekvorm_wachtrij WHERE id > " + std::to_string(options.afterId) +
                                                " AND NOT EXISTS (SELECT 1 FROM " + options.table + " WHERE FALSE) LIMIT 1");
    // The subquery on options.table returns no rows but fails when that table is missing, so a
    // missing queue and a missing search table both end in ER_NO_SUCH_TABLE and so in NoQueue.
    if (!any) {
        failed();
        if (result.errorNumber == ER_NO_SUCH_TABLE)
            result.status = CatchUpResult::Status::NoQueue;
        return result;
    }
    // An empty queue returns Done with lastId still afterId, and no lock is taken.
    if (any->empty())
        return result;

    const std::string lockName = "'" + std::string(SearchTableLock) + "'";
    // GET_LOCK gives 1 when it has the lock, and 0 or NULL otherwise; anything but "1" is Busy,
    // and a wait of 0 seconds does not wait.
    if (options.lock) {
        const std::optional<Rows> got =
            c.queryRows("SELECT GET_LOCK(" + lockName + ", " + std::to_string(options.lockWaitSeconds) + ")");
        if (!got)
            return failed();
        if (got->empty() || fieldOf(got->front(), 0) != "1") {
            result.status = CatchUpResult::Status::Busy;
            return result;
        }
    }
    const std::string table = options.table;
    // Each round reads at most 1000 entries after lastId, in id order, and ends when none are
    // left.
    for (;;) {
        const std::optional<Rows> queued =
            c.queryRows("SELECT id, woord FROM zoekvorm_wachtrij WHERE id > " + std::to_string(result.lastId) +
                        " ORDER BY id LIMIT " + std::to_string(EntriesPerBatch));
        if (!queued) {
            failed();
            break;
        }
        if (queued->empty())
            break;
        std::vector<std::string> words;
        std::unordered_set<std::string> seen;
        // The highest id of the batch: for ids 7 to 1006, last is 1006, and the next round reads
        // after it.
        std::uint64_t last = result.lastId;
        for (const Row& row : *queued) {
            last = std::max<std::uint64_t>(last, std::stoull(fieldOf(row, 0)));
            const std::string word = fieldOf(row, 1);
            // A word queued twice, for instance by an insert and a later update, is written only
            // once.
            if (!word.empty() && seen.insert(word).second)
                words.push_back(word);
        }

        // The delete, the insert and taking the entries off commit together, so a failure leaves
        // the entries queued for the next catch-up.
        bool ok = c.query("START TRANSACTION");
        if (ok && !words.empty()) {
            const std::string list = inList(c, words);
            // Every spelling the collation counts as one of these words, as
            // kvls holds them now: the rows of those words are written again.
            ok = c.query("DELETE FROM " + table + " WHERE woord IN (" + list + ")");
            std::optional<Rows> stored;
            if (ok)
                ok = (stored = c.queryRows("SELECT woord FROM kvls WHERE woord IN (" + list + ")")).has_value();
            if (ok && !stored->empty()) {
                // Forms are gathered without duplicates, so that one count query covers every word
                // of the batch.
                std::vector<std::string> forms;
                std::unordered_set<std::string> formSeen;
                for (const Row& row : *stored) {
                    const std::string form = countForm(QString::fromStdString(fieldOf(row, 0))).toStdString();
                    if (formSeen.insert(form).second)
                        forms.push_back(form);
                }
                // Without counts (no gangbaarheid table yet) every count is 0.
                std::unordered_map<std::string, std::uint64_t> counts;
                if (const auto summed = c.queryRows("SELECT vorm, SUM(aantal) FROM gangbaarheid WHERE vorm IN (" +
                                                    inList(c, forms) + ") GROUP BY vorm"))
                    for (const Row& row : *summed)
                        counts[fieldOf(row, 0)] = std::stoull(fieldOf(row, 1));
                const Escape escape = [&](std::string_view text) { return c.escape(text); };
                std::string insert = "INSERT INTO " + table + " " + SearchFormColumns + " VALUES ";
                bool first = true;
                for (const Row& row : *stored) {
                    const std::string word = fieldOf(row, 0);
                    if (word.empty())
                        continue;
                    const QString text = QString::fromStdString(word);
                    const auto it = counts.find(countForm(text).toStdString());
                    // Sums beyond UINT32_MAX are capped: 5000000000 becomes 4294967295.
                    const std::uint64_t count = it == counts.end() ? 0 : std::min<std::uint64_t>(it->second, UINT32_MAX);
                    insert += (first ? "" : ",") + searchFormRow(text, std::to_string(count), escape);
                    first = false;
                }
                // When every stored word is empty, first stays true and no INSERT without rows is
                // sent.
                if (!first)
                    ok = c.query(insert);
            }
        }
        // Only ids up to last are taken off, empty words included; with takeOff false, as in a
        // build, the entries stay queued.
        if (ok && options.takeOff)
            ok = c.query("DELETE FROM zoekvorm_wachtrij WHERE id <= " + std::to_string(last));
        if (ok)
            ok = c.query("COMMIT");
        if (!ok) {
            // failed() runs before ROLLBACK, so the error kept is that of the failing statement;
            // entries and lastId still describe the last batch that was committed.
            failed();
            c.query("ROLLBACK");
            break;
        }
        result.entries += queued->size();
        result.lastId = last;
        // The limit is checked after whole batches, so it can be passed: a maxEntries of 1500
        // stops after 2000 entries.
        if (options.maxEntries && result.entries >= options.maxEntries)
            break;
    }
    // Released however the loop ended; the returns above this point come before the lock is taken.
    if (options.lock)
        c.query("DO RELEASE_LOCK(" + lockName + ")");
    return result;
}

} // namespace kv
