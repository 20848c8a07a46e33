// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "db/statement.h"
#include "engine/hit.h"
#include "engine/searchforms.h"

namespace kv {

class Result;

// How common a word is, from its count in an 11-million-word corpus, for
// the bar beside it: 0 for none, up to 5. Below Common the word is rare.
int commonness(std::uint32_t count);
inline constexpr int Common = 2;
// The smallest count of a common word.
inline constexpr std::uint32_t CommonCount = 5;

// The pattern and letters of a search, as the search table is read for them.
struct WordQuery {
    SearchPattern pattern; // empty: any
    LetterSet letters; // empty: any
    bool ijOneBox = false;
    bool commonOnly = false;
    bool any() const { return !pattern.empty || !letters.empty; }
    // Nothing the main window's statement could not do alone: a pattern and no more.
    bool patternOnly() const { return letters.empty && !ijOneBox && !commonOnly; }
};

// The conditions on zoekvorm (alias z) for a query, each starting with
// " AND ", so they follow "WHERE TRUE". The pattern goes on the key that
// makes it a short range read: the form when its first letter is known, the
// reversed form when its last is, else the form within its length.
Statement wordQueryCondition(const WordQuery& query);
// The key of zoekvorm that reads the fewest entries for query: the server's
// estimate picks among the keys that all start with the length, and not
// always the right one.
const char* wordQueryKey(const WordQuery& query);
// "zoekvorm z FORCE INDEX (<key>)".
std::string wordQueryTable(const WordQuery& query);

// The words fitting query with their counts: "SELECT z.woord, z.aantal ...".
Statement wordSearchStatement(const WordQuery& query);
// "(SELECT z.woord FROM ... WHERE TRUE ...)": the words a clue's hits must
// be among when the query holds more than a pattern.
Statement wordsMeeting(const WordQuery& query);
// The rows of wordSearchStatement as hits, most common first, then in the
// order of their folded form.
std::vector<Hit> readFoundWords(Result& rows);

// The counts the search table holds for these words: rows of woord, aantal.
Statement countsStatement(const std::vector<std::string>& words);
// The count of each word from the rows of countsStatement: its own
// spelling, case aside, the highest where there are two; none for a word
// the table does not hold.
std::vector<std::optional<std::uint32_t>> readCounts(Result& rows, const std::vector<std::string>& words);

// foldedForm of UTF-8 text, quick for plain ASCII: what the search sorts
// equally common words by (zoekvorm.vorm, without reading it).
std::string sortForm(std::string_view word);

// The row of a word for SearchFormColumns, "('Wijn','wijn',...,<count>)";
// count is an SQL expression for "aantal".
Statement searchFormRow(const QString& word, const Statement& count);
// The row of a word just added to kvls, with its count from gangbaarheid.
Statement searchFormInsert(std::string_view word);

} // namespace kv
