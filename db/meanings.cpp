// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/meanings.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <unordered_set>

#include "db/worddatabase.h"

namespace kv {

namespace {

// At most this many clue words count; each is one bit of a line's mask.
constexpr int MaxClueWords = 16;

bool connectionLost(unsigned error)
{
    return error == CR_SERVER_GONE_ERROR || error == CR_SERVER_LOST || error == CR_CONNECTION_ERROR ||
        error == CR_CONN_HOST_ERROR;
}

std::string field(const Result& result, unsigned i)
{
    return std::string(result.column(i).value_or(std::string_view()));
}

QString languageName(const QString& code)
{
    if (code == QLatin1String("eng"))
        return QStringLiteral("Engels");
    if (code == QLatin1String("fra"))
        return QStringLiteral("Frans");
    return QStringLiteral("Duits");
}

} // namespace

Meanings::Meanings(WordDatabase& database)
    : database_(database)
{ }

std::string Meanings::key(std::string_view word) const
{
    return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())).toLower().toStdString();
}

void Meanings::forget()
{
    cache_.clear();
    missing_ = false;
}

// Sends one statement; failures are sorted into missing tables (which the
// window reports as such) and the rest. A lost connection is left for the
// next search to open again, as the word search does.
bool Meanings::run(const std::string& statement, MeaningSearch& outcome, Result* result)
{
    Connection& c = database_.connection_;
    if (c.query(statement, result))
        return true;
    const unsigned error = c.errorNumber();
    if (error == ER_NO_SUCH_TABLE) {
        missing_ = true;
        outcome.status = MeaningSearch::Status::TablesMissing;
    } else {
        outcome.status = MeaningSearch::Status::Failed;
        outcome.error = c.errorText();
        if (connectionLost(error))
            database_.dropLostConnection();
    }
    return false;
}

MeaningSearch Meanings::search(const WordPattern& pattern, const Clue& clue, const std::string& wordFilter)
{
    MeaningSearch outcome;
    Connection& c = database_.connection_;
    const bool anyLength = pattern.empty || pattern.like == "%";
    auto fits = [&](const char* column) {
        if (!wordFilter.empty())
            return std::string(" AND ") + column + " IN (SELECT z.woord FROM " + wordFilter + ")";
        return anyLength ? std::string() : std::string(" AND ") + column + " LIKE '" + c.escape(pattern.like) + "'";
    };
    const std::string limit = " LIMIT " + std::to_string(MaxHits);
    std::unordered_set<std::string> listed;

    // Runs a statement whose first column is a word; its meaning is the
    // second column for meaning matches, the note for translations, and is
    // looked up afterwards for shared translations.
    auto collect = [&](MeaningHit::Kind kind, const std::string& statement, const std::string& note) {
        Result result;
        if (!run(statement, outcome, &result))
            return false;
        while (result.next()) {
            MeaningHit hit;
            hit.kind = kind;
            hit.word = field(result, 0);
            if (!listed.insert(key(hit.word)).second)
                continue;
            if (kind == MeaningHit::Kind::Meaning)
                hit.meaning = field(result, 1);
            else if (kind == MeaningHit::Kind::Translation)
                hit.meaning = note;
            outcome.hits.push_back(std::move(hit));
        }
        return true;
    };

    if (!clue.language.isEmpty()) {
        const std::string statement = "SELECT DISTINCT vertaling FROM vertaling WHERE woord = '" +
            c.escape(clue.word.toStdString()) + "' AND taal = '" + c.escape(clue.language.toStdString()) + "'" +
            fits("vertaling") + " ORDER BY vertaling" + limit;
        const QString note = languageName(clue.language) + QStringLiteral(" voor ") + clue.word;
        collect(MeaningHit::Kind::Translation, statement, note.toStdString());
        return outcome;
    }

    const QStringList tokens = clue.tokens.mid(0, MaxClueWords);
    if (tokens.isEmpty())
        return outcome;

    // Each clue word is a range read of the token index, tagged with its bit;
    // a line's mask says which clue words it holds, a word's masks together
    // must hold them all. The line holding the most is the one shown.
    std::string union_;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (i > 0)
            union_ += " UNION ALL ";
        union_ += "SELECT " + std::to_string(1u << i) + " AS bit, woord, nr FROM betekenis_woord WHERE token LIKE '" +
            c.escape(likePrefix(tokens.at(i))) + "%'" + fits("woord");
    }
    const unsigned all = (1u << tokens.size()) - 1;
    const std::string meaningStatement =
        "SELECT m.woord, (SELECT b.tekst FROM betekenis b WHERE b.woord = m.woord AND b.nr = m.regel LIMIT 1) "
        "FROM (SELECT woord, MAX(BIT_COUNT(lijn)) AS best, "
        "SUBSTRING_INDEX(GROUP_CONCAT(nr ORDER BY BIT_COUNT(lijn) DESC, nr), ',', 1) AS regel FROM "
        "(SELECT woord, nr, BIT_OR(bit) AS lijn FROM (" +
        union_ +
        ") h GROUP BY woord, nr) l "
        "GROUP BY woord HAVING BIT_OR(lijn) = " +
        std::to_string(all) +
        ") m "
        "ORDER BY m.best DESC, m.woord" +
        limit;
    if (!collect(MeaningHit::Kind::Meaning, meaningStatement, {}))
        return outcome;

    if (tokens.size() == 1 && outcome.hits.size() < static_cast<std::size_t>(MaxHits)) {
        const std::string word = c.escape(tokens.front().toStdString());
        const std::string sharedStatement = "SELECT v2.woord, COUNT(DISTINCT v2.taal, v2.vertaling) AS gedeeld FROM vertaling v1 "
                                            "JOIN vertaling v2 ON v2.taal = v1.taal AND v2.vertaling = v1.vertaling "
                                            "WHERE v1.woord = '" +
            word + "' AND v2.woord <> v1.woord" + fits("v2.woord") + " GROUP BY v2.woord ORDER BY gedeeld DESC, v2.woord" + limit;
        const std::size_t first = outcome.hits.size();
        if (!collect(MeaningHit::Kind::SharedTranslation, sharedStatement, {}))
            return outcome;
        if (outcome.hits.size() > static_cast<std::size_t>(MaxHits))
            outcome.hits.resize(MaxHits);
        std::vector<std::string_view> words;
        for (std::size_t i = first; i < outcome.hits.size(); ++i)
            words.push_back(outcome.hits[i].word);
        prefetch(words);
        for (std::size_t i = first; i < outcome.hits.size(); ++i)
            outcome.hits[i].meaning = meaningOf(outcome.hits[i].word);
    }
    return outcome;
}

std::string Meanings::meaningOf(std::string_view word)
{
    const std::string k = key(word);
    if (auto it = cache_.find(k); it != cache_.end())
        return it->second;
    prefetch({word});
    auto it = cache_.find(k);
    return it == cache_.end() ? std::string() : it->second;
}

void Meanings::prefetch(const std::vector<std::string_view>& words)
{
    if (missing_ || !database_.isConnected())
        return;
    Connection& c = database_.connection_;
    std::vector<std::string> wanted;
    std::unordered_set<std::string> seen;
    std::string list;
    for (std::string_view w : words) {
        std::string k = key(w);
        if (w.empty() || cache_.count(k) || !seen.insert(k).second)
            continue;
        if (!list.empty())
            list += ',';
        list += '\'' + c.escape(w) + '\'';
        wanted.push_back(std::move(k));
    }
    if (wanted.empty())
        return;
    MeaningSearch outcome;
    Result result;
    if (!run("SELECT woord, tekst FROM betekenis WHERE woord IN (" + list + ") AND nr = 1", outcome, &result))
        return;
    // Every word asked for is now known, with or without a meaning. The
    // collation also matches spellings that differ in accents ("een" finds
    // "één"); only the word's own spelling, case aside, counts.
    std::unordered_map<std::string, std::string> found;
    while (result.next())
        found.emplace(key(field(result, 0)), field(result, 1));
    for (const std::string& k : wanted) {
        auto it = found.find(k);
        cache_[k] = it == found.end() ? std::string() : it->second;
    }
}

} // namespace kv
