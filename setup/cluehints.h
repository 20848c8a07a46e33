// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "engine/schema.h"

namespace kv::setup {

// One row of table aanwijzing before its search forms are added: a clue
// word that points at an answer.
struct ClueHint {
    QString token; // lower case
    QString word; // the answer as it is written
    ClueHintKind kind = ClueHintKind::Synonym;
    int weight = 1; // 1..9
    unsigned line = 0; // the source's own number of the meaning line, 0: none
};

// One meaning line of a source (table uitleg).
struct ClueLine {
    unsigned number = 0; // the source's own, 1..ClueSourceStride-1
    QString text;
    std::string language; // "nld", "eng"
};

// What one source gives, imported in one transaction.
struct ClueDataSource {
    std::string name; // aanwijzing.bron: "wordnet", "plaatsen", "afkortingen"
    unsigned number = 0; // 1.. : its block of uitleg ids
    std::vector<ClueLine> lines;
    std::vector<ClueHint> hints;
};

// A word fit to be an answer in a grid: letters only, 2 to 10 boxes with
// IJ as one box (so at most 10 as letters, or more with an IJ).
bool isAnswerWord(const QString& word);

// One hint per token, answer and kind: the strongest (the first of equals).
std::vector<ClueHint> strongestHints(std::vector<ClueHint> hints);

} // namespace kv::setup
