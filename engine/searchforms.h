// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace kv {

// The forms of one word that the extended search reads, each in its own
// column of table "zoekvorm" (see engine/schema.h).
//   form           lower case, accents off, "ĳ" as "ij": "Ideeën" -> "ideeen"
//   boxes          form with each "ij" that fills one box written "ĳ":
//                  "wijn" -> "wĳn", but "bijectie" stays "bijectie"
//   reversed...    the same back to front, for patterns whose end is known
//   key            the letters of form in sorted order, for anagrams
struct SearchForms {
    QString form;
    QString boxes;
    QString key;
    int letters = 0;
    int boxCount = 0;
};

// The box marker: one box holding "ij".
inline constexpr char16_t IjBox = u'\u0133';

QString foldedForm(const QString& word);
// What a word's count is stored under: lower case with "ĳ" as "ij", accents
// kept, so "ómdat" (stressed, rare) does not take the count of "omdat".
QString countForm(const QString& word);
QString boxForm(const QString& folded);
QString sortedLetters(const QString& folded);
QString reversedText(const QString& text);
SearchForms searchFormsOf(const QString& word);

// The pattern field as the extended search's own statements take it: the
// letters folded like the words, "?"/"." -> "_", "*" -> "%". With ijOneBox
// "IJ" (or "Ĳ") is one box, and "_" also matches a box holding "ij".
struct SearchPattern {
    bool ok = true;
    bool empty = true;
    QString error; // why the text is not a pattern, in Dutch
    QString like; // over form, or over boxes with ijOneBox
    int length = 0; // letters (boxes) the pattern fixes
    bool exactLength = true; // no "*"
    bool knownStart = false; // starts with a letter
    bool knownEnd = false; // ends with a letter
};
SearchPattern parseSearchPattern(const QString& text, bool ijOneBox);

// The "Letters" field: the letters of the word in any order, "?" for one not
// yet known. key is the known letters sorted; unknown counts the "?".
struct LetterSet {
    bool ok = true;
    bool empty = true;
    QString error;
    QString key;
    int unknown = 0;
    int length() const { return static_cast<int>(key.size()) + unknown; }
};
LetterSet parseLetters(const QString& text);

} // namespace kv
