// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/wordquery.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "db/connection.h"
#include "db/schema.h"
#include "engine/schema.h"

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

Statement searchFormRow(const QString& word, const Statement& count)
{
    const SearchForms f = searchFormsOf(word);
    Statement row("(");
    for (const QString& text : {word, f.form, reversedText(f.form), f.boxes, reversedText(f.boxes), f.key})
        row.value(text.toStdString()).sql(",");
    return row.sql(std::to_string(f.letters) + "," + std::to_string(f.boxCount) + ",").append(count).sql(")");
}

Statement searchFormInsert(std::string_view word)
{
    const QString text = QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    const Statement count = Statement("COALESCE((SELECT SUM(aantal) FROM gangbaarheid WHERE vorm = ")
                                .value(countForm(text).toStdString())
                                .sql("), 0)");
    return Statement(std::string("INSERT INTO zoekvorm ") + SearchFormColumns + " VALUES ").append(searchFormRow(text, count));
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

std::uint32_t countOf(const Result& rows, unsigned column)
{
    return static_cast<std::uint32_t>(std::strtoul(std::string(rows.column(column).value_or("0")).c_str(), nullptr, 10));
}

} // namespace

Statement wordQueryCondition(const WordQuery& query)
{
    Statement where;
    const SearchPattern& p = query.pattern;
    if (!p.empty && p.like != QLatin1String("%")) {
        const char* length = query.ijOneBox ? "vakjes" : "lengte";
        const char* form = query.ijOneBox ? "vakvorm" : "vorm";
        const char* back = query.ijOneBox ? "vakomgekeerd" : "omgekeerd";
        where.sql(p.exactLength ? std::string(" AND z.") + length + " = " + std::to_string(p.length) : lengths(length, p.length));
        // A reversed LIKE pattern matches the reversed word exactly when the
        // pattern matches the word.
        // Only "?": the length says it all, and the server need not test
        // every entry of it.
        const bool lengthOnly = p.exactLength && p.like.count(u'_') == p.like.size();
        if (lengthOnly)
            ;
        else if (!p.knownStart && p.knownEnd)
            where.sql(std::string(" AND z.") + back + " LIKE ").value(reversedText(p.like).toStdString());
        else
            where.sql(std::string(" AND z.") + form + " LIKE ").value(p.like.toStdString());
    }
    const LetterSet& l = query.letters;
    if (!l.empty) {
        where.sql(" AND z.lengte = " + std::to_string(l.length()));
        if (l.unknown == 0) {
            where.sql(" AND z.sleutel = ").value(l.key.toStdString());
        } else {
            // The key is sorted: the known letters, in order, with any
            // letters between them.
            QString like = QStringLiteral("%");
            for (QChar c : l.key)
                like += c + QStringLiteral("%");
            where.sql(" AND z.sleutel LIKE ").value(like.toStdString());
        }
    }
    if (query.commonOnly)
        where.sql(" AND z.aantal >= " + std::to_string(CommonCount));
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

Statement wordSearchStatement(const WordQuery& query)
{
    // The folded form is not sent: it would make a large result half as
    // slow again, and the program folds the few words that need it.
    return Statement("SELECT z.woord, z.aantal FROM " + wordQueryTable(query) + " WHERE TRUE").append(wordQueryCondition(query));
}

Statement wordsMeeting(const WordQuery& query)
{
    return Statement("(SELECT z.woord FROM " + wordQueryTable(query) + " WHERE TRUE").append(wordQueryCondition(query)).sql(")");
}

std::vector<Hit> readFoundWords(Result& rows)
{
    struct Found {
        Hit hit;
        std::string form;
    };
    std::vector<Found> found;
    found.reserve(static_cast<std::size_t>(rows.rowCount()));
    while (rows.next()) {
        Found f;
        f.hit.word = std::string(rows.column(0).value_or(std::string_view()));
        f.hit.count = countOf(rows, 1);
        f.hit.commonness = commonness(f.hit.count);
        f.form = sortForm(f.hit.word);
        found.push_back(std::move(f));
    }
    // Sorted here rather than by the server: the key's order is the one read
    // cheaply, and a client sort of the rows costs less than a filesort.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.hit.count != b.hit.count)
            return a.hit.count > b.hit.count;
        if (a.form != b.form)
            return a.form < b.form;
        return a.hit.word < b.hit.word;
    });
    std::vector<Hit> hits;
    hits.reserve(found.size());
    for (Found& f : found)
        hits.push_back(std::move(f.hit));
    return hits;
}

Statement countsStatement(const std::vector<std::string>& words)
{
    Statement s("SELECT woord, aantal FROM zoekvorm FORCE INDEX (woord) WHERE woord IN (");
    for (std::size_t i = 0; i < words.size(); ++i)
        (i ? s.sql(",") : s).value(words[i]);
    return s.sql(")");
}

std::vector<std::optional<std::uint32_t>> readCounts(Result& rows, const std::vector<std::string>& words)
{
    // The key compares without regard to case and accents; a word takes the
    // count of its own spelling, case aside, the highest where there are two.
    auto lowered = [](std::string_view word) {
        return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())).toLower().toStdString();
    };
    std::unordered_map<std::string, std::uint32_t> counts;
    while (rows.next()) {
        const auto count = countOf(rows, 1);
        auto [it, added] = counts.emplace(lowered(rows.column(0).value_or(std::string_view())), count);
        if (!added)
            it->second = std::max(it->second, count);
    }
    std::vector<std::optional<std::uint32_t>> found(words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        if (const auto it = counts.find(lowered(words[i])); it != counts.end())
            found[i] = it->second;
    return found;
}

} // namespace kv
