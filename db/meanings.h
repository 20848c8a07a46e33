// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/meaningterms.h"

namespace kv {

class Result;

class WordDatabase;

// The tables of meanings and translations beside the word table. "woord"
// compares like kvls.woord (without regard to case and accents), so a word
// listed from kvls finds its meanings as it is.
//   betekenis        one line of a word's meaning, numbered per word
//   betekenis_woord  every search word (searchTokens) of each meaning line
//   vertaling        a word's translations, per language ("eng", "spa", ...)
// Each has a primary key of its own, "id", as a replicated server (Galera)
// wants of every table; invisible, so a row is still its three values.
inline constexpr const char* MeaningTableSchemas[] = {
    "CREATE TABLE IF NOT EXISTS betekenis ("
    "id INT UNSIGNED NOT NULL AUTO_INCREMENT INVISIBLE PRIMARY KEY, "
    "woord VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "nr SMALLINT UNSIGNED NOT NULL, "
    "tekst VARCHAR(1000) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "KEY woord (woord, nr)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci",
    // The key holds every column: a clue word is one range read of the index.
    "CREATE TABLE IF NOT EXISTS betekenis_woord ("
    "id INT UNSIGNED NOT NULL AUTO_INCREMENT INVISIBLE PRIMARY KEY, "
    "token VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "woord VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "nr SMALLINT UNSIGNED NOT NULL, "
    "KEY token (token, woord, nr)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci",
    "CREATE TABLE IF NOT EXISTS vertaling ("
    "id INT UNSIGNED NOT NULL AUTO_INCREMENT INVISIBLE PRIMARY KEY, "
    "woord VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "taal CHAR(3) CHARACTER SET ascii NOT NULL, "
    "vertaling VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "KEY woord (woord, taal, vertaling), "
    "KEY vertaling (taal, vertaling, woord)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci",
};

// One word found by the extended search, as stored (not upper-cased).
struct MeaningHit {
    enum class Kind { Pattern, Meaning, SharedTranslation, Translation };
    std::string word;
    // The meaning line holding the most clue words, else the first line, or
    // what a translation is of; may be empty.
    std::string meaning;
    Kind kind = Kind::Pattern;
};

struct MeaningSearch {
    enum class Status { Ok, TablesMissing, Failed };
    Status status = Status::Ok;
    std::string error; // the server's or client library's message when Failed
    std::vector<MeaningHit> hits;
};

// The statements of the extended search and of the meaning shown beside a
// word, on the program's one connection. Meanings once read are kept: a word
// is looked up once per connection.
class Meanings {
public:
    // More is not useful to read through, and keeps a vague clue quick.
    static constexpr int MaxHits = 500;

    explicit Meanings(WordDatabase& database);

    // The words fitting both the pattern (when not empty) and the clue, best
    // first: meaning matches (every clue word occurs in the word's meaning,
    // also as the start of a longer word; more of them on one line ranks
    // higher), then words sharing translations with a one-word clue (more
    // shared ranks higher), each group alphabetical within a rank. For
    // "Engels voor X" the translations of X fitting the pattern. The caller
    // makes sure the connection is open and the clue is not empty.
    // wordFilter, when not empty, takes the pattern's place: the table
    // (wordQueryTable) and conditions (wordQueryCondition) on zoekvorm z
    // the words must meet, as "<table> WHERE TRUE<conditions>".
    MeaningSearch search(const WordPattern& pattern, const Clue& clue, const std::string& wordFilter = {});

    // The first meaning line of a word, "" when none is known or the tables
    // are missing. Reads the server only for a word not asked before.
    std::string meaningOf(std::string_view word);
    // Reads the meanings of all these words not asked before in one statement.
    void prefetch(const std::vector<std::string_view>& words);

    // True when the meaning of word has been read (it may be "").
    bool knows(std::string_view word) const { return cache_.count(key(word)) > 0; }

    // True once a statement found the tables missing.
    bool tablesMissing() const { return missing_; }
    // Forgets what was read, for instance after the server's data changed.
    void forget();

private:
    bool run(const std::string& statement, MeaningSearch& outcome, Result* result = nullptr);
    std::string key(std::string_view word) const;

    WordDatabase& database_;
    std::unordered_map<std::string, std::string> cache_;
    bool missing_ = false;
};

} // namespace kv
