// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QString>
#include <QStringList>

#include "setup/cluehints.h"

namespace kv::setup {

// Where Debian's wordnet-base puts the English WordNet.
inline constexpr const char* WordNetDir = "/usr/share/wordnet";

// One synset of a WordNet data file (wndb(5WN)): its lemmas as written
// ("Giuseppe_Verdi"), its pointers and its gloss.
struct WordNetSynset {
    struct Pointer {
        std::string symbol; // "@" hypernym, "@i" instance of, "#p" part of, ...
        std::uint32_t offset = 0;
        char pos = 'n';
    };
    std::uint32_t offset = 0;
    char pos = 'n'; // n, v, a (s: satellite adjective, read as a), r
    std::vector<std::string> lemmas;
    std::vector<Pointer> pointers;
    std::string gloss;
};

// A line of data.noun, data.verb, ...; nullopt for the licence lines at the
// top and for a line that does not follow the format.
std::optional<WordNetSynset> parseWordNetDataLine(std::string_view line);

// A line of index.noun, ...: the lemma (lower case, "_" for blanks) and its
// synsets, most frequent sense first. readWordNet keeps them under
// wordNetKey of the lemma.
std::optional<std::pair<std::string, std::vector<std::uint32_t>>> parseWordNetIndexLine(std::string_view line);

// Dutch words for the words of another language (English, German), from
// the dictionaries both ways, looked up by wordNetKey.
class ForeignDutch {
public:
    void add(const QString& foreign, const QString& dutch);
    const QStringList& dutchOf(const std::string& foreign) const;
    // The other way: the foreign keys a Dutch word (any case) was given for.
    const std::vector<std::string>& foreignOf(const QString& dutch) const;
    std::size_t pairs() const { return pairs_; }

private:
    std::unordered_map<std::string, QStringList> map_;
    std::unordered_map<QString, std::vector<std::string>> reverse_; // Dutch, lower case
    std::size_t pairs_ = 0;
};

// A whole file, for the sources read at once. Throws std::runtime_error
// with a Dutch message naming the file.
std::string readTextFile(const std::string& path);

// A foreign word as it is looked up, WordNet's lemmas included: lower
// case, without blanks, "_" and hyphens.
std::string wordNetKey(const QString& english);

// The pairs of the dictionaries from Dutch into language and back found in
// dictDir: "eng" reads nld-eng (Dutch headwords) and eng-nld (English ones).
ForeignDutch readForeignDutch(const std::string& dictDir, const std::string& language);

// The clue hints of WordNet read through the dictionaries: per synset, its
// Dutch words (and the names of instances, which Dutch mostly shares) point
// at each other (synonyms); the Dutch words of its hypernyms (a few levels
// up) and of what it is part of point at them; for an instance also the
// Dutch words of its gloss. The gloss is the meaning line, in English.
struct WordNetData {
    std::vector<WordNetSynset> synsets; // every part of speech
    std::unordered_map<std::string, std::vector<std::uint32_t>> nounSenses; // index.noun
};
WordNetData readWordNet(const std::string& dir);
ClueDataSource wordNetHints(const WordNetData& wordnet, const ForeignDutch& dictionary);

} // namespace kv::setup
