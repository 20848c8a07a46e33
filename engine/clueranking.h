// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QString>

#include "engine/hit.h"

namespace kv {

// More hits of a clue are not useful to read through, and reading no more
// keeps a vague clue quick; as many of the pattern's other words follow.
inline constexpr int MaxClueHits = 500;

// Every weight and limit of the clue search, each named once. Scores are
// small integers: a source's weight times the clue form's (1..3).
struct ClueWeights {
    // Rows one look-up of a clue form may give: enough for a pattern, and a
    // bound on a vague word without one.
    int rowsPerForm = 400;
    // A hint token names a class ("stad", "vogel"): all its members of the
    // pattern's length, or the cut would fall alphabetically.
    int hintRowsPerForm = 5000;
    // Lines of a one-word clue's own meaning read for its synonyms.
    int definitionRows = 20;
    // Listed abbreviations read for an "(afk.)" clue.
    int abbreviationRows = 2000;
    // A clue word found in a Dutch meaning, against a hint's own weight (1..9).
    int meaningWeight = 8;
    // Per translation a word shares with the clue word: two make a match.
    int sharedWeight = 5;
    // Shared translations never count for more than three meaning words.
    int sharedCap = 24;
    // A meaning word that only starts with the clue word, and what a verb
    // form's infinitive finds in the wrong form.
    int prefixWeight = 3;
    // A clue word counts as matched from this score on; below it (a guessed
    // form in a longer word) it only adds to the score.
    int matchedScore = 10;
    // An abbreviation's fit (1..3, abbreviationFit) times this is its score.
    int abbreviationScale = 10;
    // A form inflected from what the clue word found: this much less sure.
    int inflectionStep = 1;
    // "kleine hond": the diminutive says what every clue word asks, a little
    // more than three meaning words.
    int diminutiveScore = 25;
    // A meaning line counts as holding the clue when it holds this many of
    // its words; one word in a line says no more than a hint.
    int lineTerms = 2;
    // Of a lemma's lines, a Dutch meaning line is shown before any hint's.
    int dutchLineFirst = 1000;
    // A lemma's matches serve an answer inflected from it: up to this many
    // letters shorter ("krant" for KRANTEN).
    int lemmaShorterBy = 4;
    // How much longer or shorter a verb's infinitive may be than the form the
    // pattern wants: "at" of "eten", "gesproken" of "spreken", "zei" of "zeggen".
    int verbLengthSpread = 4;
    // Candidates looked up in the word table, per hit listed at most.
    int lookedUpPerHit = 2;
    // The matched meaning line is looked up for this many of the first hits.
    std::size_t meaningLines = 100;
    // A word that fills a clue's gap in a saying the dictionaries hold
    // matches every clue word, more surely than three meaning words.
    int gapScore = 30;
    // Lines and headwords read for a clue's gap.
    int gapRows = 100;
    // A form a clue asks for by name ("meervoud van stad"): by the rules, and
    // surer, as the analyser knows it (STEDEN).
    int grammarScore = 30;
    int grammarSureScore = 36;
};

inline constexpr ClueWeights DefaultClueWeights{};

// Hint rows carry their source in uitleg's block; each source of a clue word
// is kept apart in a slot of this many.
inline constexpr int HintSourceSlots = 16;

// Where a candidate's matched line is: a line of betekenis, or of uitleg.
struct MatchedLine {
    int meaningLine = 0; // betekenis.nr, 0: none
    unsigned hintLine = 0; // uitleg.id, 0: none
    std::string lemma; // an inflected answer's: the line is its lemma's ("rennen" for RENDE)
};

// A word the clue's sources gave, with what each clue word (term) scored.
struct ClueCandidate {
    std::string word;
    QString folded;
    std::unordered_map<int, int> perTerm; // term -> best score of a meaning, abbreviation or translation
    std::unordered_map<int, int> perTermHint; // term * HintSourceSlots + source -> best score of its hints
    std::unordered_map<int, unsigned> lineTerms; // meaning line -> its clue words, one bit each
    bool fromMeaning = false;
    // Read from the clue itself (a word of its own meaning, a truncated clue
    // word): an answer only when the word table holds it.
    bool guessed = false;
    bool truncated = false; // "prof" of "professor (afk.)"
    bool abbreviation = false;
    bool shared = false; // only a shared translation found it
    int sharedScore = 0; // of the translations it shares with a one-word clue
    MatchedLine line;
    int hintScore = 0; // of the hint whose line is kept

    // The most clue words one meaning line holds; which: that line.
    int bestLine(int* which = nullptr) const;
    // Per term: a meaning, each hint source and shared translations that agree count together.
    std::unordered_map<int, int> scores() const;
    // Clue words matched, and the summed score.
    std::pair<int, int> strength(const ClueWeights& weights) const;
    // Clue words matched, one bit each.
    unsigned matchedTerms(const ClueWeights& weights) const;
    // Nothing found it yet (an entry made but never scored).
    bool empty() const { return word.empty() || (perTerm.empty() && perTermHint.empty() && sharedScore == 0); }
};

using ClueCandidates = std::unordered_map<QString, ClueCandidate>; // by folded form

// How two candidates compare, best first: clue words matched, then of those
// the words that say what the answer is (not a qualifier such as "Noorse" in
// "Noorse god": a god comes before a place in Norway), then how many of them
// one meaning line holds, then the summed score, then how common the word
// is; the word and its folded form end every tie, so the order is total.
struct RankKey {
    int termsMatched = 0;
    int headsMatched = 0; // matched clue words that are no qualifier
    int lineTerms = 0; // 0 below ClueWeights::lineTerms
    int score = 0;
    std::uint32_t count = 0; // 0 while unknown
    std::string word;
    QString folded;
};
// qualifiers: the clue words that only qualify (one bit per term).
RankKey rankKey(const ClueCandidate& candidate, std::uint32_t count, const ClueWeights& weights, unsigned qualifiers = 0);
bool ranksBefore(const RankKey& a, const RankKey& b);

// The candidates worth looking up in the word table, best first by the same
// order with no count known yet: at most limit.
std::vector<const ClueCandidate*> preCut(const ClueCandidates& candidates, std::size_t limit, const ClueWeights& weights,
                                         unsigned qualifiers = 0);

// What the word table said of the candidates.
struct TableView {
    const std::unordered_map<std::string, std::uint32_t>* counts = nullptr; // sortForm -> count; null: not asked
    bool decides = false; // it checked letters or commonness too: only what it passed is listed
    bool holds(const std::string& word) const;
    std::uint32_t count(const std::string& word) const;
};

// A clue hit placed with what the word table holds of it.
void placeClueHit(Hit& hit, const TableView& table);

struct RankedHit {
    Hit hit; // group Clue, its kind, count and termsMatched set
    MatchedLine line;
};

// The clue's hits, best first: every candidate that counts, at most
// MaxClueHits. A guess from the clue's own words is kept only when the
// word table holds it.
std::vector<RankedHit> rank(const ClueCandidates& candidates, const TableView& table, const ClueWeights& weights,
                            unsigned qualifiers = 0);

} // namespace kv
