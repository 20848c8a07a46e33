// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

#include "setup/cluehints.h"

namespace kv::setup {

class ForeignDutch;

// Where Debian's mythes-de puts OpenThesaurus, the German thesaurus.
inline constexpr const char* GermanThesaurus = "/usr/share/mythes/th_de_DE_v2.dat";

// One meaning of a MyThes thesaurus: the words that share it and the words
// of its classes ("Eiche": Laubbaum, Laubholz).
struct ThesaurusMeaning {
    QStringList words; // single words, notes such as "(ugs.)" taken off
    QStringList classes; // those marked "(Oberbegriff)"
    QString line; // the meaning as the thesaurus writes it, shortened
};

// The meanings of a MyThes data file (.dat: an encoding line, then per
// headword "word|n" and n lines "pos|term|term|..."), each once though the
// file lists it under each of its words. Phrases are left out of words and
// classes ("im Jahr (...)"), not out of the line.
std::vector<ThesaurusMeaning> parseMyThes(std::string_view dat);

// The clue hints of a thesaurus in another language read through its
// dictionaries into Dutch: per meaning, its words' Dutch translations point
// at each other (synonyms) and its classes' translations, and their own
// classes one level up, point at them. A translation is as sure as the
// foreign word has few of them; the line is the thesaurus's own, in
// language.
ClueDataSource thesaurusHints(const std::vector<ThesaurusMeaning>& meanings, const ForeignDutch& dictionary,
                              const std::string& name, unsigned number, const std::string& language);

} // namespace kv::setup
