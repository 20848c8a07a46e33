// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "setup/cluehints.h"

namespace kv::setup {

// Where Debian's hunspell-nl puts OpenTaal's Dutch spelling list.
inline constexpr const char* SpellingList = "/usr/share/hunspell/nl.dic";

// The abbreviations of a hunspell word list (.dic): entries written with
// dots ("enz.", "d.w.z.", "v.Chr."), lower-case entries without a vowel
// ("km", "pk", "btw") and capitals of two or three letters ("EU", "VS").
// Each becomes an answer of its letters ("enz", "dwz") that the word
// "afkorting" points at, its meaning line naming how it is written.
ClueDataSource abbreviationHints(std::string_view dic);

} // namespace kv::setup
