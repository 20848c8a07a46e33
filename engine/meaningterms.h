// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include <QString>
#include <QStringList>

namespace kv {

// The ligatures "ĳ" and "Ĳ" become "ij" and "IJ": the dictionaries write
// them in some words, the word table and the user's keyboard never do.
QString foldLigatures(QString text);

// The words of a text as the meaning search knows them: lower case, ligatures
// folded, split at every character that is not a letter, in order of first
// appearance, each once. Words of one letter and the small words every clue
// and definition carries ("de", "een", "van", ...) are left out: they would
// match nearly every meaning and tell nothing.
QStringList searchTokens(const QString& text);

// The pattern field of the extended search: letters, "?" or "." for one
// unknown letter, "*" for any run of letters.
struct WordPattern {
    bool ok = true;
    bool empty = true; // nothing typed (blanks only)
    std::string like; // the LIKE pattern, UTF-8: "?"/"." -> "_", "*" -> "%"
    QString error; // why the text is not a pattern, in Dutch
};
WordPattern parseWordPattern(const QString& text);

// The longest clue searched, in characters: more is refused, not cut.
inline constexpr int LongestClue = 200;

// The "Omschrijving" field: either a translation asked for ("Engels voor
// X", "Spaans woord voor X", "X in het Latijn", "X (Italiaans)": language is
// the translations' code, "eng", "spa", "lat", ..., and word is X, lower
// case) or plain clue words.
struct Clue {
    QString language;
    QString word;
    QStringList tokens; // searchTokens of the whole text when no language was named
    bool empty() const { return language.isEmpty() && tokens.isEmpty(); }
};
Clue parseClue(const QString& text);

// The Dutch name of a language of the translations ("spa" -> "Spaans");
// empty for a code it does not know.
QString languageName(const QString& code);

// A token made safe for "token LIKE '<here>%'" after SQL escaping: "\", "%"
// and "_" stand for themselves.
std::string likePrefix(const QString& token);

// The character of text at index at as an error names it: "spatie", or in
// quotes, whole even when it lies outside the BMP (an emoji is one character).
QString shownCharacter(const QString& text, qsizetype at);

// Text cut to at most max characters on a word boundary where one is near,
// with "…" when something was cut; line breaks become blanks.
QString shortened(const QString& text, int max);

} // namespace kv
