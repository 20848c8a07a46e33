// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/outcome.h"
#include "db/statement.h"

namespace kv {

class Result;
class WordDatabase;

// The first meaning line of each of these words: rows of woord, tekst.
Statement firstMeaningsStatement(const std::vector<std::string_view>& words);
// What a word's meaning is kept under: its spelling, case aside. The
// collation also matches spellings that differ in accents ("een" finds
// "één"); only the word's own spelling counts.
std::string meaningKey(std::string_view word);
// The rows of firstMeaningsStatement by meaningKey.
std::unordered_map<std::string, std::string> readMeanings(Result& rows);

// The meanings read so far, by meaningKey; it reads nothing itself: ask()
// gives the statement for the words not known yet, take() what it came to.
// For whoever sends the statement, on whatever connection.
class MeaningCache {
public:
    // The first meaning lines of these words not asked before, in one
    // statement; none when every word is known or the tables are missing.
    std::optional<Statement> ask(const std::vector<std::string_view>& words);
    // What the statement of the last ask() came to: every word it asked for
    // is known, with or without a meaning. A word whose look-up failed (the
    // connection busy with another statement, say) stays unknown, to be
    // asked again.
    void take(const Outcome& outcome, Result& rows);

    // True when the meaning of word has been read (it may be "").
    bool knows(std::string_view word) const { return cache_.count(meaningKey(word)) > 0; }
    // The meaning as read before.
    std::optional<std::string> known(std::string_view word) const;
    // True once a statement found the tables missing.
    bool tablesMissing() const { return missing_; }
    // Forgets what was read, for instance after the server's data changed.
    void forget();

private:
    std::unordered_map<std::string, std::string> cache_;
    std::vector<std::string> asked_;
    bool missing_ = false;
};

// The meaning shown beside a word: its first meaning line, looked up on the
// program's connection. Meanings once read are kept: a word is looked up
// once per connection.
class Meanings {
public:
    explicit Meanings(WordDatabase& database);

    // The first meaning line of a word, "" when none is known or the tables
    // are missing. Reads the server only for a word not asked before.
    std::string meaningOf(std::string_view word);
    // Reads the meanings of all these words not asked before in one
    // statement; see MeaningCache::take.
    Outcome prefetch(const std::vector<std::string_view>& words);

    bool knows(std::string_view word) const { return cache_.knows(word); }
    std::optional<std::string> known(std::string_view word) const { return cache_.known(word); }
    bool tablesMissing() const { return cache_.tablesMissing(); }
    void forget() { cache_.forget(); }

private:
    WordDatabase& database_;
    MeaningCache cache_;
};

} // namespace kv
