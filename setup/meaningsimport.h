// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "db/statement.h"
#include "setup/dictd.h"

namespace kv {
class Connection;
}

namespace kv::setup {

// What the import needs of a server session: statements that either work or
// throw std::runtime_error with the server's reason.
class SqlSession {
public:
    virtual ~SqlSession() = default;
    virtual void exec(const Statement& statement) = 0;
    // The first columns of every row as text; SQL NULL as "".
    virtual std::vector<std::vector<std::string>> select(const Statement& statement, std::size_t columns) = 0;
};

// SqlSession over an open kv::Connection whose database is "kv".
class ConnectionSession : public SqlSession {
public:
    explicit ConnectionSession(Connection& connection)
        : connection_(connection)
    { }
    void exec(const Statement& statement) override;
    std::vector<std::vector<std::string>> select(const Statement& statement, std::size_t columns) override;
    Connection& connection() { return connection_; }

private:
    Connection& connection_;
};

// Runs body in a transaction of session; a failure rolls it back and is
// raised again.
void inTransaction(SqlSession& session, const std::function<void()>& body);

// Rows for one table, sent on session as multi-row INSERTs of 1,000: large
// enough to be quick, far below the packet limit. Call flush() at the end.
class SessionInserter {
public:
    SessionInserter(SqlSession& session, Statement head);
    void add(const Statement& row);
    void flush();

private:
    SqlSession& session_;
    RowBatch batch_;
};

// One dictd dictionary. Meaning sources (WikDict) carry Dutch definitions as
// numbered lines and translations on the plain line under the headword;
// translation sources (the older nld-eng, -fra, -deu) carry translations only;
// the dictionaries into Dutch (deu-nld, ...) a foreign headword's Dutch words.
struct DictionarySource {
    using Kind = DictionaryKind;
    std::string name; // "nld-spa"
    std::string language; // "spa"
    std::string indexPath;
    std::string dictPath;
    Kind kind = Kind::Meanings;
};

// The Dutch dictionaries of the dict-freedict-nld-* packages found in dir,
// meaning sources first, then those of dict-freedict-*-nld.
std::vector<DictionarySource> installedDictionaries(const std::string& dir = "/usr/share/dictd");

struct SourceCounts {
    std::string name;
    std::size_t headwords = 0; // entries with a puzzle word as headword
    std::size_t otherHeadwords = 0; // entries left out: several words, digits, signs
    std::size_t meanings = 0; // meaning lines added: not in the tables before
    std::size_t meaningsPresent = 0; // already there (another source or an earlier run)
    std::size_t tokens = 0; // search words stored for this source's meaning lines
    std::size_t translations = 0; // translations added
    std::size_t translationsPresent = 0;
    std::size_t badIndexLines = 0; // unreadable, or past the bound of lines
    // Entries refused, per reason ("groter dan 64 KiB", ...), and the first
    // few of them by headword with their reason: the import goes on without.
    std::map<std::string, std::size_t> refused;
    std::vector<std::pair<std::string, std::string>> refusedExamples;
    std::string damage; // why the source could not be read to its end; then it adds nothing
};

// What an import replaced: lines of the tables before it that no source
// gives any more (an earlier import's mistakes, a dictionary removed).
struct MeaningsReplaced {
    std::size_t meanings = 0;
    std::size_t translations = 0;
};

// The import went in without the sources named in what(); counts has
// every source's counts, theirs with their damage.
class MeaningsIncomplete : public std::runtime_error {
public:
    MeaningsIncomplete(const std::string& what, std::vector<SourceCounts> all)
        : std::runtime_error(what)
        , counts(std::move(all))
    { }
    std::vector<SourceCounts> counts;
};

// Builds the three tables again from the sources, beside the ones in use,
// and swaps them in in one step: a search sees the old tables or the new
// ones, a failure or a killed run leaves the old ones, and whatever an
// earlier import stored that the sources no longer give is gone. Each source
// goes in in a transaction of its own; a source that cannot be read to its
// end adds nothing, the others go in, and then MeaningsIncomplete names it.
// A meaning line or translation counts as added when the tables did not hold
// it before, so a second run adds nothing. progress(source, done, total) is
// called as entries are read. Throws std::runtime_error.
std::vector<SourceCounts> importMeanings(SqlSession& session, const std::vector<DictionarySource>& sources,
                                         const std::function<void(const std::string&, std::size_t, std::size_t)>& progress = {},
                                         MeaningsReplaced* replaced = nullptr);

// "nld-spa: 1.234 betekenissen en 2.345 vertalingen toegevoegd, ..." for the report.
std::string describe(const SourceCounts& counts);

} // namespace kv::setup
