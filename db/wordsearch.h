// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "db/searchforms.h"

namespace kv {

class WordDatabase;

// The extended search's own table: one row per word of kvls with the forms
// of SearchForms and how common the word is. Every key starts with a length,
// so a pattern reads only the words of its length, and of those only the
// range its first (or, through the reversed forms, its last) letters fix.
// Each key holds the columns a search returns: no row is looked up.
//   zoekvorm      the search forms; "aantal" is the word's count in the
//                 corpus (0: none), copied from gangbaarheid
//   gangbaarheid  the counts per source, per form (countForm)
// The setup builds zoekvorm under another name and renames it: a table of
// that name is always whole (db/searchtable.h).
inline constexpr const char* SearchFormTableSchema =
    "CREATE TABLE IF NOT EXISTS zoekvorm ("
    "id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, "
    "woord VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "vorm VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
    "omgekeerd VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
    "vakvorm VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
    "vakomgekeerd VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
    "sleutel VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
    "lengte TINYINT UNSIGNED NOT NULL, "
    "vakjes TINYINT UNSIGNED NOT NULL, "
    "aantal INT UNSIGNED NOT NULL DEFAULT 0, "
    "KEY vorm (lengte, vorm, aantal, woord), "
    "KEY omgekeerd (lengte, omgekeerd, vorm, aantal, woord), "
    "KEY vakvorm (vakjes, vakvorm, vorm, aantal, woord), "
    "KEY vakomgekeerd (vakjes, vakomgekeerd, vorm, aantal, woord), "
    "KEY sleutel (lengte, sleutel, vorm, aantal, woord), "
    "KEY woord (woord)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin";

// bron is the lexicon's file name, which may be as long and hold any
// letters a file name may.
inline constexpr const char* CountTableSchema = "CREATE TABLE IF NOT EXISTS gangbaarheid ("
                                                "bron VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
                                                "vorm VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
                                                "aantal INT UNSIGNED NOT NULL, "
                                                "PRIMARY KEY (vorm, bron)"
                                                ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin";

inline constexpr const char* WordSearchTableSchemas[] = {SearchFormTableSchema, CountTableSchema};

// Longest word of kvls (its column's width): no pattern is longer.
inline constexpr int LongestWord = 10;

// How common a word is, from its count in an 11-million-word corpus, for
// the bar beside it: 0 for none, up to 5. Below Common the word is rare.
int commonness(std::uint32_t count);
inline constexpr int Common = 2;
// The smallest count of a common word.
inline constexpr std::uint32_t CommonCount = 5;

using Escape = std::function<std::string(std::string_view)>;

// The columns of zoekvorm a row is inserted with, and the row of a word for
// them: "(woord, vorm, ...)" and "('Wijn','wijn',...)". count is an SQL
// expression for "aantal".
extern const char* const SearchFormColumns;
std::string searchFormRow(const QString& word, const std::string& count, const Escape& escape);
// The same values without the parentheses, for INSERT ... SELECT.
std::string searchFormValues(const QString& word, const std::string& count, const Escape& escape);

// What the window asks: each part optional.
struct WordQuery {
    SearchPattern pattern; // empty: any
    LetterSet letters; // empty: any
    bool ijOneBox = false;
    bool commonOnly = false;
    bool any() const { return !pattern.empty || !letters.empty; }
};

// The conditions on zoekvorm (alias z) for a query, each starting with
// " AND ", so they follow "WHERE TRUE". The pattern goes on the key that
// makes it a short range read: the form when its first letter is known, the
// reversed form when its last is, else the form within its length.
std::string wordQueryCondition(const WordQuery& query, const Escape& escape);
// The key of zoekvorm that reads the fewest entries for query: the server's
// estimate picks among the keys that all start with the length, and not
// always the right one.
const char* wordQueryKey(const WordQuery& query);
// "zoekvorm z FORCE INDEX (<key>)".
std::string wordQueryTable(const WordQuery& query);

// foldedForm of UTF-8 text, quick for plain ASCII: what the search sorts
// equally common words by (zoekvorm.vorm, without reading it).
std::string sortForm(std::string_view word);

struct FoundWord {
    std::string word; // as stored
    std::uint32_t count = 0;
};

struct WordSearchOutcome {
    enum class Status { Ok, TableMissing, Failed };
    Status status = Status::Ok;
    std::string error;
    std::vector<FoundWord> words; // common first, then alphabetical
};

// The extended search's statements on zoekvorm, on the program's one
// connection.
class WordSearch {
public:
    explicit WordSearch(WordDatabase& database)
        : database_(database)
    { }
    // Brings the search table in step with kvls: whatever was written to
    // kvls since (by anyone) gets its rows (db/searchtable.h). Before a
    // search; a failure leaves the table as it was, for the search to report.
    void catchUp();

    // The words fitting query, most common first, then in the order of
    // their folded form. The caller makes sure the connection is open.
    WordSearchOutcome search(const WordQuery& query);

    // How common each of these words is (commonness(): 0..5), -1 for a
    // word the search table does not hold; all -1 when the table is missing
    // or the statement fails. For words found another way, by a clue.
    std::vector<int> commonnessOf(const std::vector<std::string>& words);

private:
    WordDatabase& database_;
};

} // namespace kv
