// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/meanings.h"

#include <unordered_set>

#include <QString>

#include "db/worddatabase.h"

namespace kv {

Statement firstMeaningsStatement(const std::vector<std::string_view>& words)
{
    Statement s("SELECT woord, tekst FROM betekenis WHERE woord IN (");
    // Each word is added through value(), every one after the first behind a comma, so two words
    // make a list of two; "nr = 1" keeps only the first line of each word's meaning.
    for (std::size_t i = 0; i < words.size(); ++i)
        (i ? s.sql(",") : s).value(words[i]);
    return s.sql(") AND nr = 1");
}

std::string meaningKey(std::string_view word)
{
    // Qt lower-cases the whole UTF-8 text, so "Wan" and "WAN" share one key while "een" and "één"
    // stay apart.
    return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())).toLower().toStdString();
}

std::unordered_map<std::string, std::string> readMeanings(Result& rows)
{
    std::unordered_map<std::string, std::string> found;
    // A row is filed under the key of the spelling the server returned, so a row for "één" found
    // by asking "een" is never taken as the meaning of "een"; emplace keeps the first row when two
    // spellings share a key.
    while (rows.next())
        found.emplace(meaningKey(rows.column(0).value_or(std::string_view())),
                      std::string(rows.column(1).value_or(std::string_view())));
    return found;
}

std::optional<Statement> MeaningCache::ask(const std::vector<std::string_view>& words)
{
    asked_.clear();
    if (missing_)
        return std::nullopt;
    std::vector<std::string_view> asked;
    std::unordered_set<std::string> seen;
    for (std::string_view w : words) {
        std::string k = meaningKey(w);
        // Skips empty words, words already cached and repeats within this list; asked_ keeps the
        // key of each word sent, for take() to fill.
        if (w.empty() || cache_.count(k) || !seen.insert(k).second)
            continue;
        asked.push_back(w);
        asked_.push_back(std::move(k));
    }
    if (asked.empty())
        return std::nullopt;
    return firstMeaningsStatement(asked);
}

void MeaningCache::take(const Outcome& outcome, Result& rows)
{
    if (outcome.status == Outcome::Status::TableMissing)
        missing_ = true;
    // Only a successful statement fills the cache: every asked key gets a value, "" when no row
    // came back; after a failure the keys are dropped and stay unknown.
    if (outcome.ok()) {
        const std::unordered_map<std::string, std::string> found = readMeanings(rows);
        for (const std::string& k : asked_) {
            auto it = found.find(k);
            cache_[k] = it == found.end() ? std::string() : it->second;
        }
    }
    asked_.clear();
}

void MeaningCache::forget()
{
    cache_.clear();
    asked_.clear();
    missing_ = false;
}

std::optional<std::string> MeaningCache::known(std::string_view word) const
{
    const auto it = cache_.find(meaningKey(word));
    return it == cache_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

Meanings::Meanings(WordDatabase& database)
    : database_(database)
{ }

std::string Meanings::meaningOf(std::string_view word)
{
    if (auto meaning = known(word))
        return *meaning;
    // When the connection is down or the statement fails, nothing is cached and this gives "", so
    // the next call asks again.
    prefetch({word});
    return known(word).value_or(std::string());
}

Outcome Meanings::prefetch(const std::vector<std::string_view>& words)
{
    if (!database_.isConnected())
        return {};
    const std::optional<Statement> statement = cache_.ask(words);
    if (!statement)
        return {};
    Result result;
    const Outcome outcome = database_.run(*statement, &result);
    cache_.take(outcome, result);
    return outcome;
}

} // namespace kv
