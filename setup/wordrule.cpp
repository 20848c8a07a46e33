// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/wordrule.h"

#include <string>

#include <QChar>

namespace kv::setup {

namespace {

// Decodes one UTF-8 sequence at text[at]; false for anything that is not
// well-formed UTF-8 (overlong forms, surrogates, beyond U+10FFFF, cut short).
bool decode(std::string_view text, std::size_t& at, char32_t& out)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int extra = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        out = lead;
        ++at;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, min = 0x80, out = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, min = 0x800, out = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, min = 0x10000, out = lead & 0x07;
    } else {
        return false;
    }
    if (at + extra >= text.size())
        return false;
    for (int i = 1; i <= extra; ++i) {
        const unsigned char c = byte(at + i);
        if ((c & 0xC0) != 0x80)
            return false;
        out = (out << 6) | (c & 0x3F);
    }
    if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF))
        return false;
    at += extra + 1;
    return true;
}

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

// An apostrophe or hyphen as a word carries it, in a box of its own
// (AUTO'S, E-MAIL, ACHILLES'): the plain ASCII sign, next to a letter and
// not to another such sign; a hyphen between two letters (a line starting or
// ending with one is a fragment: "-cijferig", "aanvals-").
bool isJoinedMark(const std::u32string& text, std::size_t i)
{
    const char32_t c = text[i];
    if (c != U'\'' && c != U'-')
        return false;
    const auto letterAt = [&](std::size_t j) { return j < text.size() && QChar::isLetter(text[j]); };
    const auto markAt = [&](std::size_t j) { return j < text.size() && (text[j] == U'\'' || text[j] == U'-'); };
    const bool before = i > 0 && letterAt(i - 1);
    const bool after = letterAt(i + 1);
    if ((i > 0 && markAt(i - 1)) || markAt(i + 1))
        return false;
    return c == U'-' ? before && after : before || after;
}

} // namespace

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
    std::u32string text;
    for (std::size_t at = 0; at < entry.size();) {
        char32_t c = 0;
        if (!decode(entry, at, c))
            return {WordVerdict::InvalidUtf8, 0};
        text += c;
    }
    const int length = static_cast<int>(text.size());
    int letters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (QChar::isLetter(c)) {
            ++letters;
            continue;
        }
        if (!isJoinedMark(text, i))
            return {classify(c), length};
    }
    if (letters < MinWordLength || length < MinWordLength)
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
    return "?";
}

} // namespace kv::setup
