// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

#include "setup/cluehints.h"

namespace kv::setup {

class SqlSession;

// Where Debian's apertium-afr-nld puts its compiled Dutch analyser, and
// lttoolbox the program that reads it.
inline constexpr const char* DutchAnalyser = "/usr/share/apertium/apertium-afr-nld/nld-afr.automorf.bin";
inline constexpr const char* AnalyserProgram = "lt-proc";

// One reading of a word form: its lemma, word class and inflection, as the
// analyser's tags say ("steden" -> stad, n, pl; "liep" -> lopen, vblex,
// past). A compound's lemma is its parts' ("zoetwatervissen" ->
// zoetwatervis).
struct WordReading {
    QString form;
    QString lemma;
    std::string wordClass; // "n", "np", "vblex", "adj", "adv", "pr", "det", "prn", "num", "cnjcoo", "cnjsub", "ij", ...
    std::string inflection; // "pl", "past", "pp", "pprs", "pres", "comp", "sup", "" for the lemma itself
    QStringList tags; // every tag, for the finer classes ("pos", "def", "ord")
    bool operator==(const WordReading&) const = default;
};

// A word as the analyser's input stream takes it: its special characters
// escaped, or the stream stops at them.
QString analyserInput(const QString& word);

// The readings of one line of the analyser's output ("^liep/lopen<vblex>
// <past><p3><sg>$"): none for a word it does not know ("*") or a line of
// several words. Readings that differ only in tags the search does not use
// (person, gender) come once.
std::vector<WordReading> parseAnalyses(const QString& line);

// The words read by the analyser (lt-proc with compound analysis), one
// reading list per word that it knows. Throws std::runtime_error when the
// program cannot be run or stops early.
std::vector<WordReading> analyseWords(const QStringList& words, const std::string& analyser,
                                      const std::string& program = AnalyserProgram);

// Stores readings in woordvorm, replacing what was there, in one
// transaction; returns the rows stored.
std::size_t storeWordForms(SqlSession& session, const std::vector<WordReading>& readings);

// The word classes a clue may ask for, as hints: "voorzetsel" points at
// every preposition, "lidwoord" at the articles, "bezittelijk" and
// "voornaamwoord" at a possessive pronoun, "telwoord", "voegwoord",
// "tussenwerpsel" (the analyser knows few of those: a short list of common
// ones adds to them).
ClueDataSource wordClassHints(const std::vector<WordReading>& readings);

} // namespace kv::setup
