// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "db/statement.h"
#include "engine/clueranking.h"
#include "engine/hit.h"
#include "engine/meaningterms.h"

namespace kv {

// At most this many clue words count; each is one bit of a line's mask.
inline constexpr int MaxClueWords = 16;

// What a clue's hits must also fit: the pattern's LIKE over the word, or,
// when the query holds more than a pattern, the search table's words for it.
struct WordFilter {
    std::string like; // a LIKE pattern (parseWordPattern); empty or "%": any word
    Statement among; // "(SELECT z.woord ...)"; when not empty it takes like's place
};

// One source a clue is matched against. Its statement's rows are words,
// best first, with the meaning line that matched as a second column where
// the source has one.
struct ClueSource {
    enum class Line {
        FromRow, // the row's second column
        Note, // note, the same for every hit
        LookedUp, // the word's first meaning line, looked up afterwards
    };
    Hit::Kind kind = Hit::Kind::Meaning;
    Statement statement;
    Line line = Line::FromRow;
    std::string note;
};

// The sources of a clue, in order of rank. A word an earlier source gave is
// not listed again, and a later source is asked only while fewer than
// MaxClueHits were found.
//   "Engels/Frans/Duits voor X": the translations of X.
//   Clue words: words whose meaning holds every clue word, also as the start
//     of a longer word, more of them on one line first; for a single clue
//     word then the words sharing translations with it, most shared first.
// Within a rank alphabetical.
std::vector<ClueSource> clueSources(const Clue& clue, const WordFilter& filter);

} // namespace kv
