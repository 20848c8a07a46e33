// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "engine/dutchverbs.h"

namespace kv {

// One form under which a clue word is looked up, and how much a match on it
// counts (the word as typed most, a guessed lemma or a compound's head less;
// 0: not looked up, it only says the verb form the answer takes).
struct ClueForm {
    QString text;
    int weight = 3;
    // A guessed lemma of an inflected clue word: the answer is likely
    // inflected the same way ("dagbladen" wants KRANTEN).
    bool lemma = false;
    // The clue word is this infinitive's past, participle or present: the
    // answer is wanted in the same form ("snelde" wants RENDE of rennen).
    VerbForm verbForm = VerbForm::None;
    bool operator==(const ClueForm&) const = default;
};

// A clue word and the forms it is looked up under.
struct ClueTerm {
    QString word;
    std::vector<ClueForm> forms;
};

// One reading of a clue word by the morphological analyser (table
// woordvorm): "steden" is stad, a noun, plural; "liep" lopen, a verb, past.
struct WordAnalysis {
    QString lemma;
    QString wordClass; // "n", "vblex", "adj", ...
    QString inflection; // "pl", "past", "pp", "pprs", "pres", "comp", "sup"; "" for the lemma itself
    bool operator==(const WordAnalysis&) const = default;
};
using WordAnalyses = std::function<std::vector<WordAnalysis>(const QString&)>;

// A form of a word a clue asks for by its grammatical name: "meervoud van
// stad" (STEDEN), "verleden tijd van lopen" (LIEP).
enum class Grammar {
    None,
    Plural,
    Singular,
    Past,
    Participle,
    PresentParticiple,
    Diminutive,
    Comparative,
    Superlative,
    Feminine
};
struct GrammarAsk {
    Grammar form = Grammar::None;
    QString word; // lower case
    bool operator==(const GrammarAsk&) const = default;
};
// The form a clue asks for and of which word; Grammar::None for any other clue.
GrammarAsk grammarAsked(const QString& clue);

// What a clue says, read as a puzzler reads it: the words that must be
// matched, and the notes that are not words of the meaning: "(afk.)" asks
// for an abbreviation.
struct ClueAnalysis {
    std::vector<ClueTerm> terms;
    bool abbreviation = false;
    // The clue's words as typed, small words included ("en zo voort"): what
    // an abbreviation stands for.
    QStringList spelledOut;
    // Nouns the clue asks for small ("kleine hond"): the answer is their
    // diminutive (HONDJE).
    QStringList diminutives;
    // The terms that only qualify what the others name, one bit each: an
    // adjective before a noun ("Noorse god", "Zeeuwse stad").
    unsigned qualifiers = 0;
    // A clue with a gap ("… en Jerry", "met de … in het dak"): its words
    // before and after the gap, lower case; empty without one.
    QStringList gap;
    GrammarAsk grammar;
};

// The clue's words before and after a gap written "…", "..." or "___"; empty
// when it has none, or nothing but the gap.
QStringList gapParts(const QString& clue);

// The word a text holds where the clue has its gap: "met de deur in huis
// vallen" for {"met de", "in huis vallen"} gives "deur"; empty when none.
QString gapFiller(const QStringList& gap, const QString& text);

// Lemmas a Dutch word form may have, by the regular inflections: plurals
// ("bomen" -> "boom", "kranten" -> "krant", "huizen" -> "huis", "vogels" ->
// "vogel"), inflected adjectives ("duitse" -> "duits", "rode" -> "rood"),
// verb forms by their infinitive ("snelde" -> "snellen", "liep" -> "lopen",
// "gegeten" -> "eten"; dutchverbs.h), a past's stem ("snelde" -> "snel"),
// diminutives ("huisje" -> "huis"). Guesses, most likely first, without the
// word itself; a wrong guess only finds nothing.
QStringList lemmaGuesses(const QString& word);

// The stem a place adjective shares with its place: "grieks" -> "griek"
// (Griekenland), "italiaans" -> "itali" (Italië), "belgisch" -> "belg";
// empty when the word does not look like one or the stem would be too short
// to say anything.
QString placeStem(const QString& adjective);

// Where a Dutch compound splits into a modifier and a head, both words of
// their own (isWord), the head as long as possible: "zoetwatervis" ->
// {"zoetwater", "vis"}, "loofboom" -> {"loof", "boom"}; a linking "s" or
// "en" between them is left out ("bedrijfsleider"). Empty when no split has
// both parts known.
struct CompoundSplit {
    QString modifier;
    QString head;
};
std::vector<CompoundSplit> compoundSplits(const QString& word, const std::function<bool(const QString&)>& isWord);

// What kind of ending a word form has, for an answer inflected like the
// clue: plural ("-en", "-s"), a final "-e" (a past tense "-de", "-te" or an
// inflected adjective: the two cannot be told apart by their form),
// diminutive ("-je"), comparative ("-er"), or none.
enum class Ending { None, Plural, FinalE, Diminutive, Comparative };
Ending endingOf(const QString& word);

// The candidate parts of a compound for isWord to judge: every modifier and
// head of at least three letters, for one look-up of them all.
QStringList compoundParts(const QString& word);

// The words a word of a meaning line also stands for when a clue is matched
// against it: its lemma ("knaagdiertje" -> "knaagdier", "loofbomen" ->
// "loofboom") and the head of it as a compound ("overgangsmetaal" ->
// "metaal"), each a word of isWord; heads of four letters or more, so a
// clue's category finds the meanings that name it inside a longer word.
QStringList meaningWordParts(const QString& token, const std::function<bool(const QString&)>& isWord);

// Every word analyseClue may ask isWord about for a clue word: its compound
// parts, its guessed lemmas and theirs, its masculine; for one look-up.
QStringList wordsToJudge(const QString& token);

// The words of a text written as names, lower case: capitalised after its
// first word ("hoofdstad van Rusland": "rusland"). A name is not split
// into parts: Rusland is no kind of land.
QStringList writtenAsNames(const QString& text);

// The clue read into terms; isWord judges what wordsToJudge names (the
// word table): compound parts, lemmas, verbs' infinitives. isName: a clue
// word the word table holds as a name only, read whole as one written so.
// analyses: what the analyser read a clue word as; where it knows the word,
// its lemmas take the place of the guessed ones.
ClueAnalysis analyseClue(const QString& clue, const std::function<bool(const QString&)>& isWord,
                         const std::function<bool(const QString&)>& isName = {}, const WordAnalyses& analyses = {});

// How well an abbreviation (letters only, "dwz") stands for words ("dat
// wil zeggen"): its letters in order within the words, the first one the
// first word's first letter, each word giving at least one of its leading
// letters or none; more letters on word starts score higher. 0: it cannot.
int abbreviationFit(const QString& abbreviation, const QStringList& words);

} // namespace kv
