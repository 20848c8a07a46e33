// SPDX-License-Identifier: GPL-3.0-or-later
// The clue set of the clue-search benchmark (bench/clues/) and how a clue
// becomes what a puzzler types: the answer's pattern with none, one or two
// letters known.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kv::bench {

struct ClueCase {
    QString kind;
    QString clue;
    QString answer; // capitals, no dots
    bool ijOneBox = false; // the answer's IJ fills one box
};

// The lines of a clue file (kind, clue, answer, ij; "#" starts a comment).
// A malformed line is reported with its number and ends the benchmark.
std::vector<ClueCase> readClueSet(const QString& path);

// The answer's boxes, each one letter or "IJ" when it fills one box.
QStringList answerBoxes(const ClueCase& clue);

// The pattern a puzzler types for this clue: "?" for every box, and known
// (0 to 2, never every box) of them filled in, at positions that depend
// only on the clue and the answer, so every run and every search engine
// gets the same.
QString cluePattern(const ClueCase& clue, int known);

// True when word, as a search lists it, is the clue's answer: case, accents
// and the IJ ligature do not count.
bool isAnswer(const QString& word, const ClueCase& clue);

} // namespace kv::bench
