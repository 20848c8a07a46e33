// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "db/statement.h"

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
// translation sources (the older nld-eng, -fra, -deu) carry translations only.
struct DictionarySource {
    enum class Kind { Meanings, Translations };
    std::string name; // "nld-spa"
    std::string language; // "spa"
    std::string indexPath;
    std::string dictPath;
    Kind kind = Kind::Meanings;
};

// The Dutch dictionaries of the dict-freedict-nld-* packages found in dir,
// meaning sources first.
std::vector<DictionarySource> installedDictionaries(const std::string& dir = "/usr/share/dictd");

struct SourceCounts {
    std::string name;
    std::size_t headwords = 0; // entries with a puzzle word as headword
    std::size_t otherHeadwords = 0; // entries left out: several words, digits, signs
    std::size_t meanings = 0; // meaning lines added
    std::size_t meaningsPresent = 0; // already there (another source or an earlier run)
    std::size_t tokens = 0; // search words added
    std::size_t translations = 0; // translations added
    std::size_t translationsPresent = 0;
    std::size_t badIndexLines = 0;
};

// Creates the three tables when missing and imports each source in a
// transaction of its own: what is already there (byte for byte) is left
// alone, so a second run adds nothing. progress(source, done, total) is
// called as entries are read. Throws std::runtime_error; sources done before
// the failing one stay imported, the failing one adds nothing.
std::vector<SourceCounts> importMeanings(SqlSession& session, const std::vector<DictionarySource>& sources,
                                         const std::function<void(const std::string&, std::size_t, std::size_t)>& progress = {});

// "nld-spa: 1.234 betekenissen en 2.345 vertalingen toegevoegd, ..." for the report.
std::string describe(const SourceCounts& counts);

} // namespace kv::setup
