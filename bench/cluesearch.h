// SPDX-License-Identifier: GPL-3.0-or-later
// The clue-search benchmark's one door into the search it measures: what
// the window "Uitgebreid zoeken" does with a pattern and a clue, and why an
// answer it did not list was missed. Pointing the benchmark at another
// search means changing this pair of files only.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace kv {
class WordDatabase;
}

namespace kv::bench {

struct ClueQuestion {
    QString pattern; // as typed: letters, "?" per unknown box, "IJ" for a box with ij
    bool ijOneBox = false;
    QString clue; // empty: the pattern alone
};

struct ClueAnswer {
    bool ok = true;
    std::string error;
    std::vector<QString> words; // best first, as listed
    std::vector<std::string> notes; // per word: how it was found, for --show
};

class ClueSearch {
public:
    explicit ClueSearch(WordDatabase& database);
    ~ClueSearch();
    ClueSearch(const ClueSearch&) = delete;
    ClueSearch& operator=(const ClueSearch&) = delete;

    ClueAnswer search(const ClueQuestion& question);

    // Why answer is not among the first ten for question, found at rank
    // (1-based; 0: not listed), from what the tables hold.
    std::string whyMissed(const ClueQuestion& question, const QString& answer, std::size_t rank);

private:
    struct State;
    WordDatabase& database_;
    std::unique_ptr<State> state_;
};

} // namespace kv::bench
