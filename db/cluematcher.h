// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "db/meanings.h"
#include "db/wordsearch.h"

namespace kv {

class WordDatabase;

// One word the clue search lists.
struct ClueHit {
    enum class Kind {
        Meaning, // the clue's words are in its Dutch meaning
        Hint, // a clue word points at it (aanwijzing: synonym, class, whole, place, ...)
        Translation, // "Engels voor …"
        Abbreviation, // "(afk.)" and its letters stand for the clue's words
        Pattern, // not matched: the pattern's other words, most common first
    };
    std::string word; // as stored
    Kind kind = Kind::Pattern;
    int termsMatched = 0;
    int score = 0;
    std::uint32_t count = 0; // how common (zoekvorm.aantal), 0: not counted
    bool inWordTable = true; // false: a name or abbreviation kvls does not hold
};

struct ClueSearchOutcome {
    enum class Status { Ok, TablesMissing, Failed };
    Status status = Status::Ok;
    std::string error;
    std::vector<ClueHit> hits; // the clue's, best first, then the pattern's other words
    std::size_t matched = 0; // how many of hits the clue matched
};

// The clue search: every clue word looked up under its forms (as typed, its
// lemmas, a compound's head) in the Dutch meanings and the clue hints,
// words ranked by how many clue words they match, then how strongly, then
// how common they are; after them the pattern's other words.
class ClueMatcher {
public:
    static constexpr int MaxHits = 500;

    explicit ClueMatcher(WordDatabase& database);

    // pattern as typed in the window (letters, "?", "*"; "IJ" one box with
    // ijOneBox); clue as typed. The caller makes sure the connection is open.
    ClueSearchOutcome search(const QString& pattern, bool ijOneBox, const QString& clue);

private:
    WordDatabase& database_;
    Meanings meanings_;
    WordSearch words_;
};

// The pattern's LIKE text matched against a folded form, as the server
// would: "_" one character, "%" any run.
bool likeMatches(const QString& like, const QString& text);

// Inflected forms a lemma may take, for a clue in that form: plurals, past
// tenses, diminutives, inflected adjectives and comparatives.
QStringList inflectedForms(const QString& lemma);

} // namespace kv
