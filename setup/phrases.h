// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

#include "setup/cluehints.h"

namespace kv::setup {

// The marker before a hint token that a saying's words carry: they are
// read only for a clue with a gap, never as a clue word's ordinary hints
// ("steek" says nothing of "laten" outside "in de steek laten").
inline constexpr char PhraseTokenMark = '=';

// The sayings and phrases among the headwords of Dutch dictd indexes
// ("in de steek laten"): headwords of two words or more, lower case, each
// once, IJ as two letters.
QStringList phrasesOf(const std::vector<std::string_view>& indexes);

// The phrases of the Dutch dictionaries installed in dir (freedict-nld-*).
QStringList installedPhrases(const std::string& dir);

// Every word of a phrase points at each other word of it under the marker
// ("=laten" at STEEK), the phrase as its line: what fills a clue's gap.
ClueDataSource phraseHints(const QStringList& phrases);

} // namespace kv::setup
