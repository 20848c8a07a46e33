// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace kv {

// One word the extended search found, with what the window shows beside it.
struct Hit {
    // How it was found: the source that gave it.
    enum class Kind {
        Pattern, // fits the pattern and letters
        Meaning, // the clue's words are in its meaning
        SharedTranslation, // shares translations with the clue's word
        Translation, // a translation of the clue's word ("Engels voor ...")
        Hint, // a clue word points at it: a synonym, its class, its place, ...
        Abbreviation, // "(afk.)": its letters stand for the clue's words
    };
    // Where it is listed: what the clue found first, then the pattern's
    // other words.
    enum class Group { Clue, Pattern };

    std::string word; // as stored, not upper-cased
    // The meaning line shown: the one that matched the clue, else the first
    // line, or what a translation is of; may be empty.
    std::string meaning;
    bool meaningKnown = false; // meaning has been looked up (it may still be empty)
    std::uint32_t count = 0; // how often the word occurs in the corpus
    int commonness = -1; // commonness(count), 0..5; -1 when the search table does not hold the word
    Kind kind = Kind::Pattern;
    Group group = Group::Pattern;
    int termsMatched = 0; // how many of the clue's words it matched
    // False for a name or abbreviation the clue found that kvls does not hold.
    bool inWordTable = true;
};

// A word as the list shows it: in capitals.
inline QString shownWord(std::string_view word)
{
    return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())).toUpper();
}

// Keeps the first hit of each word as shown: the word table holds a word once
// per spelling (wan, Wan, WAN), which the list would show as the same row.
void keepFirstOfEachShownWord(std::vector<Hit>& hits);

} // namespace kv
