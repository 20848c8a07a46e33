// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/search.h"

#include <algorithm>
#include <unordered_set>

#include "db/statements.h"
#include "db/worddatabase.h"
#include "engine/searchtable.h"

namespace kv {

namespace {

std::string field(const Result& rows, unsigned i)
{
    return std::string(rows.column(i).value_or(std::string_view()));
}

} // namespace

void keepFirstOfEachShownWord(std::vector<Hit>& hits)
{
    std::unordered_set<QString> shown;
    std::erase_if(hits, [&shown](const Hit& hit) { return !shown.insert(shownWord(hit.word)).second; });
}

Search::Search(const Query& query)
{
    words_.ijOneBox = query.ijOneBox;
    words_.commonOnly = query.commonOnly;
    words_.pattern = parseSearchPattern(query.pattern, query.ijOneBox);
    words_.letters = parseLetters(query.letters);
    pattern_ = parseWordPattern(query.pattern);
    const Clue clue = parseClue(query.clue);
    if (!words_.pattern.ok || !words_.letters.ok) {
        stop(!words_.pattern.ok ? words_.pattern.error : words_.letters.error);
        return;
    }
    if (const auto typed = query.clue.toUcs4().size(); typed > LongestClue) {
        stop(QStringLiteral("De omschrijving is te lang: hoogstens %1 tekens, deze telt er %2.").arg(LongestClue).arg(typed));
        return;
    }
    if (!words_.any() && clue.empty()) {
        stop(query.clue.trimmed().isEmpty() ? QStringLiteral("Typ een patroon, een omschrijving, letters of een combinatie.")
                                            : QStringLiteral("In deze omschrijving staat geen woord om op te zoeken."));
        return;
    }
    if (clue.empty()) {
        step_ = Step::Words;
        statement_ = wordSearchStatement(words_);
        return;
    }
    // The clue with the other parts: the plain pattern over the word itself,
    // anything more through the search table's conditions.
    clue_ = true;
    filtered_ = !words_.patternOnly();
    WordFilter filter;
    if (filtered_)
        filter.among = wordsMeeting(words_);
    else if (!pattern_.empty)
        filter.like = pattern_.like;
    sources_ = clueSources(clue, filter);
    if (sources_.empty()) {
        finish();
        return;
    }
    step_ = Step::ClueSource;
    statement_ = sources_.front().statement;
}

void Search::stop(const QString& why)
{
    result_ = SearchResult();
    result_.status = SearchResult::Status::Stopped;
    result_.stopped = why;
    step_ = Step::Done;
}

void Search::fail(const Outcome& outcome)
{
    result_.hits.clear();
    result_.status = SearchResult::Status::Failed;
    result_.error = outcome.errorText;
    step_ = Step::Done;
}

void Search::finish()
{
    result_.cut = clue_ && result_.hits.size() >= static_cast<std::size_t>(MaxClueHits);
    step_ = Step::Done;
}

void Search::enterMeanings(std::size_t from, std::size_t end)
{
    asked_.clear();
    std::vector<std::string_view> words;
    for (std::size_t i = from; i < std::min(end, result_.hits.size()); ++i) {
        if (!result_.hits[i].meaningKnown && !result_.hits[i].word.empty()) {
            asked_.push_back(i);
            words.push_back(result_.hits[i].word);
        }
    }
    if (words.empty()) {
        afterMeanings();
        return;
    }
    step_ = Step::Meanings;
    statement_ = firstMeaningsStatement(words);
}

void Search::afterMeanings()
{
    if (clue_)
        enterCounts();
    else
        finish();
}

void Search::enterCounts()
{
    if (result_.hits.empty()) {
        finish();
        return;
    }
    std::vector<std::string> words;
    words.reserve(result_.hits.size());
    for (const Hit& hit : result_.hits)
        words.push_back(hit.word);
    step_ = Step::Counts;
    statement_ = countsStatement(words);
}

void Search::take(const Outcome& outcome, Result& rows)
{
    switch (step_) {
    case Step::Done: return;

    case Step::Words:
        if (outcome.status == Outcome::Status::TableMissing) {
            result_.searchTableMissing = true;
            // The plain pattern needs no table of ours: the main window's
            // statement lists the same words, without their counts.
            if (words_.patternOnly()) {
                step_ = Step::MainStatement;
                statement_ = searchStatement(pattern_.like);
            } else {
                result_.status = SearchResult::Status::Missing;
                finish();
            }
            return;
        }
        if (!outcome.ok())
            return fail(outcome);
        result_.hits = readFoundWords(rows);
        keepFirstOfEachShownWord(result_.hits);
        return enterMeanings(0, MeaningBatch);

    case Step::MainStatement: {
        if (!outcome.ok())
            return fail(outcome);
        WordList words;
        if (const Outcome read = readWordList(rows, words); !read.ok())
            return fail(read);
        result_.hits.resize(words.size());
        for (std::size_t i = 0; i < words.size(); ++i)
            result_.hits[i].word = std::string(words.at(i));
        keepFirstOfEachShownWord(result_.hits);
        return enterMeanings(0, MeaningBatch);
    }

    case Step::ClueSource: {
        if (outcome.status == Outcome::Status::TableMissing) {
            // The meaning tables, or the search table a filter reads.
            result_.status = SearchResult::Status::Missing;
            result_.meaningsMissing = true;
            result_.searchTableMissing = filtered_;
            result_.hits.clear();
            return finish();
        }
        if (!outcome.ok())
            return fail(outcome);
        const ClueSource& source = sources_[source_];
        std::unordered_set<std::string> listed;
        for (const Hit& hit : result_.hits)
            listed.insert(meaningKey(hit.word));
        while (rows.next()) {
            Hit hit;
            hit.word = field(rows, 0);
            if (!listed.insert(meaningKey(hit.word)).second)
                continue;
            hit.kind = source.kind;
            hit.group = Hit::Group::Clue;
            hit.meaningKnown = source.line != ClueSource::Line::LookedUp;
            if (source.line == ClueSource::Line::FromRow)
                hit.meaning = field(rows, 1);
            else if (source.line == ClueSource::Line::Note)
                hit.meaning = source.note;
            result_.hits.push_back(std::move(hit));
        }
        if (++source_ < sources_.size() && result_.hits.size() < static_cast<std::size_t>(MaxClueHits)) {
            statement_ = sources_[source_].statement;
            return;
        }
        if (result_.hits.size() > static_cast<std::size_t>(MaxClueHits))
            result_.hits.resize(MaxClueHits);
        return enterMeanings(0, result_.hits.size());
    }

    case Step::Meanings:
        if (outcome.ok()) {
            const auto found = readMeanings(rows);
            for (std::size_t i : asked_) {
                Hit& hit = result_.hits[i];
                const auto it = found.find(meaningKey(hit.word));
                hit.meaning = it == found.end() ? std::string() : it->second;
                hit.meaningKnown = true;
            }
        } else if (outcome.status == Outcome::Status::TableMissing) {
            result_.meaningsMissing = true;
        }
        // Otherwise the words are listed without their meanings, to be
        // looked up again when shown; without a connection nothing more is asked.
        if (outcome.lost())
            return finish();
        return afterMeanings();

    case Step::Counts:
        // Without the search table, or when it cannot be read, the words
        // are listed without their bars.
        if (outcome.ok()) {
            std::vector<std::string> words;
            for (const Hit& hit : result_.hits)
                words.push_back(hit.word);
            const auto counts = readCounts(rows, words);
            for (std::size_t i = 0; i < result_.hits.size(); ++i) {
                if (counts[i]) {
                    result_.hits[i].count = *counts[i];
                    result_.hits[i].commonness = commonness(*counts[i]);
                }
            }
        }
        return finish();
    }
}

SearchEngine::SearchEngine(WordDatabase& database)
    : database_(database)
    , meanings_(database)
{ }

ConnectParams SearchEngine::paramsForOwnConnection() const
{
    return database_.paramsForOwnConnection();
}

bool SearchEngine::busy() const
{
    return database_.isBusy();
}

SearchResult SearchEngine::search(const Query& query)
{
    Search search(query);
    if (!search.done() && !database_.isConnected()) {
        const WordDatabase::OpenResult opened = database_.OpenDatabase();
        if (opened != WordDatabase::OpenResult::Connected)
            search.stop(QString::fromStdString(database_.openFailureMessage(opened, WordDatabase::SetUpNote::Always)));
        else
            meanings_.forget(); // a new connection may reach other data
    }
    if (!search.done())
        catchUp();
    while (const Statement* statement = search.next()) {
        Result rows;
        const Outcome outcome = database_.run(*statement, &rows);
        search.take(outcome, rows);
    }
    return search.takeResult();
}

void SearchEngine::catchUp()
{
    // What fails here leaves the table as it was, for the search to report;
    // a lost connection is marked by run for the search to reopen.
    catchUpSearchTable([this](const Statement& statement, Rows& rows) { return database_.run(statement, rows); },
                       catchUpBeforeSearch());
}

std::vector<int> SearchEngine::commonnessOf(const std::vector<std::string>& words)
{
    std::vector<int> classes(words.size(), -1);
    if (words.empty())
        return classes;
    Result rows;
    if (!database_.run(countsStatement(words), &rows).ok())
        return classes;
    const auto counts = readCounts(rows, words);
    for (std::size_t i = 0; i < words.size(); ++i)
        if (counts[i])
            classes[i] = commonness(*counts[i]);
    return classes;
}

} // namespace kv
