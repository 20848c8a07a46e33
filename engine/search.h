// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "db/connection.h"
#include "db/outcome.h"
#include "db/statement.h"
#include "engine/cluematch.h"
#include "engine/cluematcher.h"
#include "engine/hit.h"
#include "engine/meanings.h"
#include "engine/meaningterms.h"
#include "engine/wordquery.h"

namespace kv {

class Result;
class WordDatabase;

// What the extended search is asked, as the user typed it; each part optional.
struct Query {
    QString pattern; // letters, "?" or "." for one, "*" for any run
    QString clue; // "Omschrijving"
    QString letters; // the word's letters in any order, "?" for one not known
    bool ijOneBox = false;
    bool commonOnly = false;
};

// What a search found, and what stood in its way.
struct SearchResult {
    enum class Status {
        Stopped, // nothing was searched; stopped says why
        Found, // hits holds what was found, perhaps nothing
        Missing, // a table the search needs is not there; nothing listed
        Failed, // a statement failed; error says why
    };
    Status status = Status::Found;
    QString stopped; // in Dutch, for the user
    std::string error; // the server's or the client library's message
    // Clue hits first (best first), then the pattern's words (most common
    // first). The meaning of the first MeaningBatch is known.
    std::vector<Hit> hits;
    bool meaningsMissing = false; // the meaning tables are not there
    bool searchTableMissing = false; // the search table is not there
    bool cut = false; // the clue found MaxClueHits or more: these are the first
    bool clue = false; // a clue was searched: its hits come first
    std::size_t clueHits = 0; // how many of hits the clue found (group Clue)
    bool clueDataMissing = false; // the clue data ("omschrijvingen") is not there
};

// Meanings are looked up this many rows at a time: a screenful and more.
inline constexpr std::size_t MeaningBatch = 100;

// One search as a sequence of statements, each built from what the ones
// before it gave: the caller sends next(), hands its outcome and rows to
// take(), and does so until done(). Nothing here waits for the server, so
// the statements may as well be sent without blocking.
class Search {
public:
    // Reads the query; a query that is not valid, or empty, is done at once.
    explicit Search(const Query& query);

    bool done() const { return step_ == Step::Done; }
    // The statement to send next; null once the search is done.
    const Statement* next() const { return done() ? nullptr : &statement_; }
    // What the statement of next() came to, and its rows.
    void take(const Outcome& outcome, Result& rows);
    // Ends the search before its first statement (no connection, say).
    void stop(const QString& why);

    const SearchResult& result() const { return result_; }
    SearchResult takeResult() { return std::move(result_); }

private:
    enum class Step { Words, MainStatement, Clue, Meanings, Done };
    void enterMeanings(std::size_t from, std::size_t end);
    void afterClue();
    void fail(const Outcome& outcome);
    void finish();

    WordQuery words_;
    WordPattern pattern_;
    std::optional<ClueMatch> clue_;
    // Hits whose meanings the statement of the Meanings step asks for.
    std::vector<std::size_t> asked_;
    Step step_ = Step::Done;
    Statement statement_;
    SearchResult result_;
};

// The extended search on the program's connection: a query in, ranked hits
// out. Opens the database when it is not open.
class SearchEngine {
public:
    explicit SearchEngine(WordDatabase& database);

    // Runs a search to its end; the window waits meanwhile (it repaints
    // through the connection's wait hook). Words written to kvls since the
    // last search, by whoever wrote them, are found too.
    SearchResult search(const Query& query);
    // Brings the search table in step with kvls (engine/searchtable.h).
    void catchUp();
    // True while the connection waits on a statement (the main window's,
    // say): a search now would be refused.
    bool busy() const;

    // The meanings of words listed later (rows scrolled into view).
    Meanings& meanings() { return meanings_; }
    // Where a connection of another's own finds the same word table (see
    // WordDatabase::paramsForOwnConnection).
    ConnectParams paramsForOwnConnection() const;
    // How common each word is (commonness(), 0..5), -1 for a word the search
    // table does not hold; all -1 when it cannot be read.
    std::vector<int> commonnessOf(const std::vector<std::string>& words);

private:
    WordDatabase& database_;
    Meanings meanings_;
};

} // namespace kv
