// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "db/outcome.h"
#include "db/statement.h"
#include "engine/clueanalysis.h"
#include "engine/clueranking.h"
#include "engine/hit.h"
#include "engine/meaningterms.h"
#include "engine/wordquery.h"

namespace kv {

class Result;

// The clue search: every clue word looked up under its forms (as typed, its
// lemmas, a compound's head) in the Dutch meanings and the clue hints,
// words ranked by how many clue words they match, then how strongly, then
// how common they are; after them the pattern's other words, most common
// first. Like Search, a sequence of statements: next() to send, take() its
// outcome and rows, until done(); it never waits for the server itself.
class ClueMatch {
public:
    // words: the pattern, letters and switches as read; wordLike: the plain
    // pattern over the word (parseWordPattern); clue as typed (not empty).
    ClueMatch(const WordQuery& words, const std::string& wordLike, const QString& clue,
              const ClueWeights& weights = DefaultClueWeights);

    bool done() const { return step_ == Step::Done; }
    const Statement* next() const { return done() ? nullptr : &statement_; }
    void take(const Outcome& outcome, Result& rows);

    // The outcome of the statement that ended the search early; ok() when none did.
    const Outcome& failure() const { return failure_; }
    bool searchTableMissing() const { return searchTableMissing_; }
    bool meaningsMissing() const { return meaningsMissing_; }
    bool hintsMissing() const { return hintsMissing_; }

    // The clue's hits best first (group Clue, counts known), then the
    // pattern's other words (group Pattern).
    std::vector<Hit> takeHits() { return std::move(hits_); }

private:
    enum class Step { Translation, Parts, Hints, Shared, Lookup, Lines, Rest, PlainRest, Done };

    // The candidate of a folded form, given its spelling the first time.
    ClueCandidate& candidate(const QString& folded, const std::string& word);
    void enterParts();
    void enterHints();
    void takeHints(Result& rows);
    // The words of a one-word clue's own meaning line, and their heads, as candidates.
    void takeDefinition(const QString& text, const ClueForm& form, const MatchedLine& line);
    // The word that fills the clue's gap in a saying or meaning line.
    void takeGap(const QString& text, const MatchedLine& line);
    // A form of the word a grammar clue names, as a candidate for every clue word.
    void takeGrammar(const QString& form, int score);
    void enterShared();
    void takeShared(Result& rows);
    void enterLookup();
    void takeLookup(Result& rows);
    void rankCandidates();
    void enterLines();
    void takeLines(Result& rows);
    void enterRest();
    void takeRest(Result& rows);
    void fail(const Outcome& outcome);
    // The analysis kept, with the verb forms its clue words are in.
    void takeAnalysis(ClueAnalysis analysis);
    // An inflected form of a lemma the clue word found, as a candidate.
    void addInflected(const QString& form, const std::string& stored, int term, int lemmaScore, const QString& lemma);
    // An infinitive put in each form of the clue's verbs that fits the pattern.
    QStringList verbFormsOf(const QString& infinitive) const;
    // A noun's diminutives that fit the pattern: "hondje" of "hond".
    QStringList diminutivesOf(const QString& noun) const;
    bool fits(const QString& folded) const;

    ClueWeights weights_;
    WordQuery words_;
    std::string like_; // the plain pattern over the word, for the main window's statement
    bool anyWord_ = false;
    QString clueText_;
    Clue clue_;
    ClueAnalysis analysis_;
    bool withHints_ = true;
    bool withForms_ = true; // the analyser's table is asked too
    QStringList parts_; // the clue's words and their parts, for the word table to judge
    std::string translationNote_; // "Engels voor huis": the meaning line of a translation

    ClueCandidates candidates_;
    std::unordered_map<QString, std::unordered_map<int, int>> shorter_; // lemma -> term -> score
    std::vector<VerbForm> verbForms_; // the forms the clue's verbs are in: past, participle, present
    std::unordered_map<QString, std::unordered_map<int, int>> verbLemmas_; // infinitive -> term -> score
    // The line of a lemma's strongest match, shown for its inflected forms.
    std::unordered_map<QString, std::pair<int, MatchedLine>> lemmaLines_; // lemma -> score, line
    std::unordered_map<std::string, std::uint32_t> inTable_; // folded form -> count
    std::unordered_map<std::string, std::string> stored_; // folded form -> word as kvls holds it
    std::vector<Hit> hits_;
    std::vector<MatchedLine> lines_; // per clue hit of hits_

    Step step_ = Step::Done;
    Statement statement_;
    Outcome failure_;
    bool searchTableMissing_ = false;
    bool meaningsMissing_ = false;
    bool hintsMissing_ = false;
};

// The pattern's LIKE text matched against a folded form, as the server
// would: "_" one character, "%" any run.
bool likeMatches(const QString& like, const QString& text);

// Inflected forms a lemma may take, for a clue in that form: plurals, past
// tenses, diminutives, inflected adjectives and comparatives.
QStringList inflectedForms(const QString& lemma);

// The forms of word a clue asks for by name, by the regular rules and the
// verb table: guesses, kept when the word table holds them. The analyser's
// irregular forms come from its table (the inflection woordvorm stores,
// grammarInflections).
QStringList grammarForms(Grammar form, const QString& word);
// The inflections of woordvorm that are such a form ("pl" for a plural).
QStringList grammarInflections(Grammar form);

} // namespace kv
