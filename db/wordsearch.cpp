// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/wordsearch.h"

#include <algorithm>
#include <unordered_map>

#include <mysqld_error.h>

#include "db/searchtable.h"
#include "db/worddatabase.h"

namespace kv {

int commonness(std::uint32_t count)
{
    if (count == 0)
        return 0;
    if (count < CommonCount)
        return 1;
    if (count < 50)
        return 2;
    if (count < 500)
        return 3;
    if (count < 5000)
        return 4;
    return 5;
}

const char* const SearchFormColumns = "(woord, vorm, omgekeerd, vakvorm, vakomgekeerd, sleutel, lengte, vakjes, aantal)";

std::string searchFormValues(const QString& word, const std::string& count, const Escape& escape)
{
    const SearchForms f = searchFormsOf(word);
    auto quoted = [&](const QString& text) { return "'" + escape(text.toStdString()) + "'"; };
    return quoted(word) + "," + quoted(f.form) + "," + quoted(reversedText(f.form)) + "," + quoted(f.boxes) + "," +
        quoted(reversedText(f.boxes)) + "," + quoted(f.key) + "," + std::to_string(f.letters) + "," + std::to_string(f.boxCount) +
        "," + count;
}

std::string searchFormRow(const QString& word, const std::string& count, const Escape& escape)
{
    return "(" + searchFormValues(word, count, escape) + ")";
}

namespace {

// "z.lengte IN (3,4,...,10)": equal values, so the range optimizer reads a
// key's prefix range within each length instead of scanning past lengths.
std::string lengths(const char* column, int from)
{
    std::string list;
    for (int n = std::max(from, 1); n <= LongestWord; ++n)
        list += (list.empty() ? "" : ",") + std::to_string(n);
    if (list.empty())
        list = "NULL";
    return std::string(" AND z.") + column + " IN (" + list + ")";
}

} // namespace

std::string wordQueryCondition(const WordQuery& query, const Escape& escape)
{
    std::string where;
    auto literal = [&](const QString& text) { return "'" + escape(text.toStdString()) + "'"; };
    const SearchPattern& p = query.pattern;
    if (!p.empty && p.like != QLatin1String("%")) {
        const char* length = query.ijOneBox ? "vakjes" : "lengte";
        const char* form = query.ijOneBox ? "vakvorm" : "vorm";
        const char* back = query.ijOneBox ? "vakomgekeerd" : "omgekeerd";
        where += p.exactLength ? std::string(" AND z.") + length + " = " + std::to_string(p.length) : lengths(length, p.length);
        // A reversed LIKE pattern matches the reversed word exactly when the
        // pattern matches the word.
        // Only "?": the length says it all, and the server need not test
        // every entry of it.
        const bool lengthOnly = p.exactLength && p.like.count(u'_') == p.like.size();
        if (lengthOnly)
            ;
        else if (!p.knownStart && p.knownEnd)
            where += std::string(" AND z.") + back + " LIKE " + literal(reversedText(p.like));
        else
            where += std::string(" AND z.") + form + " LIKE " + literal(p.like);
    }
    const LetterSet& l = query.letters;
    if (!l.empty) {
        where += " AND z.lengte = " + std::to_string(l.length());
        if (l.unknown == 0) {
            where += " AND z.sleutel = " + literal(l.key);
        } else {
            // The key is sorted: the known letters, in order, with any
            // letters between them.
            QString like = QStringLiteral("%");
            for (QChar c : l.key)
                like += c + QStringLiteral("%");
            where += " AND z.sleutel LIKE " + literal(like);
        }
    }
    if (query.commonOnly)
        where += " AND z.aantal >= " + std::to_string(CommonCount);
    return where;
}

std::string sortForm(std::string_view word)
{
    std::string form(word);
    for (char& c : form) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return foldedForm(QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()))).toStdString();
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return form;
}

const char* wordQueryKey(const WordQuery& query)
{
    const SearchPattern& p = query.pattern;
    const bool pattern = !p.empty && p.like != QLatin1String("%");
    const LetterSet& l = query.letters;
    if (!l.empty && l.unknown == 0)
        return "sleutel";
    if (pattern && (p.knownStart || !p.knownEnd))
        return !l.empty && !p.knownStart ? "sleutel" : query.ijOneBox ? "vakvorm" : "vorm";
    if (pattern)
        return query.ijOneBox ? "vakomgekeerd" : "omgekeerd";
    return !l.empty ? "sleutel" : "vorm";
}

std::string wordQueryTable(const WordQuery& query)
{
    return std::string("zoekvorm z FORCE INDEX (") + wordQueryKey(query) + ")";
}

void WordSearch::catchUp()
{
    // A search after a large write by hand takes a share (a fraction of a
    // second), later ones the rest; 'kwisvinder-setup gangbaarheid' all at once.
    CatchUpOptions options;
    options.maxEntries = 1000;
    const CatchUpResult result = catchUpSearchTable(database_.connection_, options);
    if (result.status == CatchUpResult::Status::Failed)
        database_.dropLostConnectionIfLost(result.errorNumber);
}

WordSearchOutcome WordSearch::search(const WordQuery& query)
{
    WordSearchOutcome outcome;
    Connection& c = database_.connection_;
    // The folded form is not sent: it would make a large result half as
    // slow again, and the program folds the few words that need it.
    const std::string statement = "SELECT z.woord, z.aantal FROM " + wordQueryTable(query) + " WHERE TRUE" +
        wordQueryCondition(query, [&](std::string_view text) { return c.escape(text); });
    Result result;
    if (!c.query(statement, &result)) {
        if (c.errorNumber() == ER_NO_SUCH_TABLE) {
            outcome.status = WordSearchOutcome::Status::TableMissing;
        } else {
            outcome.status = WordSearchOutcome::Status::Failed;
            outcome.error = c.errorText();
            database_.dropLostConnectionIfLost(c.errorNumber());
        }
        return outcome;
    }
    struct Row {
        FoundWord found;
        std::string form;
    };
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(result.rowCount()));
    while (result.next()) {
        Row row;
        row.found.word = std::string(result.column(0).value_or(std::string_view()));
        row.form = sortForm(row.found.word);
        row.found.count =
            static_cast<std::uint32_t>(std::strtoul(std::string(result.column(1).value_or("0")).c_str(), nullptr, 10));
        rows.push_back(std::move(row));
    }
    // Sorted here rather than by the server: the key's order is the one read
    // cheaply, and a client sort of the rows costs less than a filesort.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.found.count != b.found.count)
            return a.found.count > b.found.count;
        if (a.form != b.form)
            return a.form < b.form;
        return a.found.word < b.found.word;
    });
    outcome.words.reserve(rows.size());
    for (Row& row : rows)
        outcome.words.push_back(std::move(row.found));
    return outcome;
}

std::vector<int> WordSearch::commonnessOf(const std::vector<std::string>& words)
{
    std::vector<int> classes(words.size(), -1);
    if (words.empty())
        return classes;
    Connection& c = database_.connection_;
    std::string list;
    for (const std::string& word : words) {
        if (!list.empty())
            list += ',';
        list += '\'' + c.escape(word) + '\'';
    }
    Result result;
    if (!c.query("SELECT woord, aantal FROM zoekvorm FORCE INDEX (woord) WHERE woord IN (" + list + ")", &result)) {
        database_.dropLostConnectionIfLost(c.errorNumber());
        return classes;
    }
    // The key compares without regard to case and accents; a word takes the
    // count of its own spelling, case aside, the highest where there are two.
    auto lowered = [](std::string_view word) {
        return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())).toLower().toStdString();
    };
    std::unordered_map<std::string, std::uint32_t> counts;
    while (result.next()) {
        const std::string word = lowered(result.column(0).value_or(std::string_view()));
        const auto count =
            static_cast<std::uint32_t>(std::strtoul(std::string(result.column(1).value_or("0")).c_str(), nullptr, 10));
        auto [it, added] = counts.emplace(word, count);
        if (!added)
            it->second = std::max(it->second, count);
    }
    for (std::size_t i = 0; i < words.size(); ++i)
        if (const auto it = counts.find(lowered(words[i])); it != counts.end())
            classes[i] = commonness(it->second);
    return classes;
}

} // namespace kv
