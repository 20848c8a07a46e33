// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/wordrule.h"

#include <QChar>

#include "platform/textencoding.h"

namespace kv::setup {

namespace {

// Turns a code point that is not a letter into the reason it is refused. Spaces are tested first,
// then any Unicode number, then the apostrophe-like and dash-like signs; anything else becomes
// Symbol.
WordVerdict classify(char32_t c)
{
    if (QChar::isSpace(c))
        return WordVerdict::Blank;
    if (QChar::isNumber(c))
        return WordVerdict::Digit;
    switch (c) {
    case U'\'':
    case U'`':
    case U'\u00B4':
    case U'\u2018':
    case U'\u2019':
    case U'\u02BC': return WordVerdict::Apostrophe;
    case U'-':
    case U'\u00AD':
    case U'\u2010':
    case U'\u2011':
    case U'\u2012':
    case U'\u2013': return WordVerdict::Hyphen;
    case U'.': return WordVerdict::FullStop;
    default: return WordVerdict::Symbol;
    }
}

} // namespace

// Only space, tab and CR are stripped, from both ends: "  kat\r" becomes "kat". Other Unicode
// blanks stay and are later judged Blank.
std::string_view trimEntry(std::string_view line)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.back()))
        line.remove_suffix(1);
    while (!line.empty() && blank(line.front()))
        line.remove_prefix(1);
    return line;
}

WordCheck checkWord(std::string_view entry)
{
    if (entry.empty())
        return {WordVerdict::Empty, 0};

    // Whole entry first: a broken byte anywhere makes the entry unusable,
    // whatever else is wrong with it.
    int length = 0;
    // Only the first non-letter sets the reason, but the loop keeps decoding. A broken byte later
    // still wins: for "a1b\xFF", Digit is recorded first, then InvalidUtf8 is returned.
    WordVerdict firstProblem = WordVerdict::Accepted;
    for (std::size_t at = 0; at < entry.size();) {
        char32_t c = 0;
        if (!decodeUtf8(entry, at, c))
            return {WordVerdict::InvalidUtf8, 0};
        // Counts code points, not bytes: "ideeën" is 7 bytes but length 6.
        ++length;
        if (firstProblem == WordVerdict::Accepted && !QChar::isLetter(c))
            firstProblem = classify(c);
    }
    // A character problem outranks length: "a-" reports Hyphen with length 2, not TooShort.
    if (firstProblem != WordVerdict::Accepted)
        return {firstProblem, length};
    // Both bounds are inclusive, so words of 2 and 10 characters are accepted.
    if (length < MinWordLength)
        return {WordVerdict::TooShort, length};
    if (length > MaxWordLength)
        return {WordVerdict::TooLong, length};
    return {WordVerdict::Accepted, length};
}

const char* verdictText(WordVerdict verdict)
{
    switch (verdict) {
    case WordVerdict::Accepted: return "toegevoegd";
    case WordVerdict::Empty: return "lege regel";
    case WordVerdict::InvalidUtf8: return "geen geldige UTF-8";
    case WordVerdict::Blank: return "met spatie";
    case WordVerdict::Digit: return "met cijfer";
    case WordVerdict::Apostrophe: return "met apostrof";
    case WordVerdict::Hyphen: return "met koppelteken";
    case WordVerdict::FullStop: return "met punt";
    case WordVerdict::Symbol: return "met ander teken";
    case WordVerdict::TooShort: return "te kort (minder dan 2 letters)";
    case WordVerdict::TooLong: return "te lang (meer dan 10 letters)";
    case WordVerdict::LineTooLong: return "regel te lang (meer dan 4.096 bytes)";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

} // namespace kv::setup
