// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

namespace kv::setup {

// What the word-list import makes of one entry. Only Accepted entries go
// into the word table; the others are counted per reason.
enum class WordVerdict {
    Accepted,
    Empty, // nothing left after trimming
    InvalidUtf8,
    Blank, // a space or tab between letters
    Digit,
    Apostrophe, // where no word carries one ("'s", "a''b"), or a typographic one
    Hyphen, // at a word's start or end (a fragment: "-cijferig"), or a dash
    FullStop,
    Symbol, // any other character that is not a letter
    TooShort,
    TooLong,
    LineTooLong, // longer than MaxLineBytes: not read, not judged
};

inline constexpr int MinWordLength = 2;
inline constexpr int MaxWordLength = 10;
// A word list's line is read into memory only up to this many bytes; a
// longer one is no word and is skipped unread (a list without line breaks,
// such as /dev/zero, must not fill the memory).
inline constexpr std::size_t MaxLineBytes = 4096;

struct WordCheck {
    WordVerdict verdict = WordVerdict::Empty;
    int length = 0; // characters (code points); 0 for invalid UTF-8
};

// Removes a trailing CR and the blanks around an entry; word lists often
// carry them, and they are not part of the word.
std::string_view trimEntry(std::string_view line);

// Judges a trimmed entry. Words are made of letters, with an apostrophe or
// hyphen where a word carries one (AUTO'S, E-MAIL: each takes a box of its
// own, as in a puzzle). The first character that is not a letter and not
// such a sign decides the reason; only the other entries are judged on their
// length, which counts characters, not bytes, and needs two letters. Letters
// are those of Unicode, so diacritics and capitals pass ("ideeën", "IJssel").
WordCheck checkWord(std::string_view entry);

// Short Dutch description of a reason, for the import's report.
const char* verdictText(WordVerdict verdict);

} // namespace kv::setup
