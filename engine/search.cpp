// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/search.h"

#include <algorithm>
#include <unordered_set>

#include "db/statements.h"
#include "db/worddatabase.h"
#include "engine/searchtable.h"

namespace kv {

void keepFirstOfEachShownWord(std::vector<Hit>& hits)
{
    std::unordered_set<QString> shown;
    std::erase_if(hits, [&shown](const Hit& hit) { return !shown.insert(shownWord(hit.word)).second; });
}

// Parses every part of the query before checking any, so the first error reported is the
// pattern's, then the letters', then the clue's length, then an empty query. The first statement
// is chosen here: with no clue it is the word search, otherwise the first one the ClueMatch built.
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
    // toUcs4 counts code points, so a character outside the basic plane counts as one character,
    // not as two UTF-16 units.
    if (const auto typed = query.clue.toUcs4().size(); typed > LongestClue) {
        stop(QStringLiteral("De omschrijving is te lang: hoogstens %1 tekens, deze telt er %2.").arg(LongestClue).arg(typed));
        return;
    }
    // Two cases: nothing typed at all, or a clue was typed but parseClue found no word in it to
    // look up.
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
    clue_.emplace(words_, pattern_.like, query.clue);
    // Marks the result so its reader knows the clue's hits come first.
    result_.clue = true;
    step_ = Step::Clue;
    statement_ = *clue_->next();
}

// Replaces the whole result, so hits and missing-table flags gathered so far are dropped, and
// leaves the step at Done so next() returns null.
void Search::stop(const QString& why)
{
    result_ = SearchResult();
    result_.status = SearchResult::Status::Stopped;
    result_.stopped = why;
    step_ = Step::Done;
}

// Unlike stop, this keeps the missing-table flags already set and clears only the hits.
void Search::fail(const Outcome& outcome)
{
    result_.hits.clear();
    result_.status = SearchResult::Status::Failed;
    result_.error = outcome.errorText;
    step_ = Step::Done;
}

void Search::finish()
{
    // For example, with clueHits equal to MaxClueHits the result is marked cut, since the clue may
    // have found more than were kept.
    result_.cut = result_.clueHits >= static_cast<std::size_t>(MaxClueHits);
    step_ = Step::Done;
}

// Collects the hits in [from, end), clipped to the hit count, whose meaning is not known and whose
// word is not empty. asked_ keeps their indices so the Meanings step can write each meaning back
// to its hit. With 30 hits and the range 0..MeaningBatch, indices 0 to 29 are asked.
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
    // Nothing to ask: the search ends here without a Meanings statement.
    if (words.empty()) {
        finish();
        return;
    }
    step_ = Step::Meanings;
    statement_ = firstMeaningsStatement(words);
}

void Search::afterClue()
{
    // The missing flags are copied before the failure check so they are reported even when the
    // clue failed.
    result_.searchTableMissing = clue_->searchTableMissing();
    result_.meaningsMissing = clue_->meaningsMissing();
    result_.clueDataMissing = clue_->hintsMissing();
    if (!clue_->failure().ok()) {
        // A missing table gives the Missing status; any other failure gives Failed.
        if (clue_->failure().status != Outcome::Status::TableMissing)
            return fail(clue_->failure());
        result_.status = SearchResult::Status::Missing;
        return finish();
    }
    result_.hits = clue_->takeHits();
    // Duplicates are removed before counting, so a word the clue found is counted once.
    keepFirstOfEachShownWord(result_.hits);
    result_.clueHits = static_cast<std::size_t>(
        std::count_if(result_.hits.begin(), result_.hits.end(), [](const Hit& hit) { return hit.group == Hit::Group::Clue; }));
    enterMeanings(0, MeaningBatch);
}

void Search::take(const Outcome& outcome, Result& rows)
{
    switch (step_) {
    // Outcomes that arrive after the search ended are ignored.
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
        // Only the words are known here; each hit's other fields keep their defaults.
        result_.hits.resize(words.size());
        for (std::size_t i = 0; i < words.size(); ++i)
            result_.hits[i].word = std::string(words.at(i));
        keepFirstOfEachShownWord(result_.hits);
        return enterMeanings(0, MeaningBatch);
    }

    case Step::Clue:
        // ClueMatch takes each outcome and gives the next statement until it returns null; only
        // then are its hits read.
        clue_->take(outcome, rows);
        if (const Statement* next = clue_->next()) {
            statement_ = *next;
            return;
        }
        return afterClue();

    case Step::Meanings:
        if (outcome.ok()) {
            const auto found = readMeanings(rows);
            for (std::size_t i : asked_) {
                Hit& hit = result_.hits[i];
                const auto it = found.find(meaningKey(hit.word));
                // An absent meaning is stored as an empty string and still marked known, so the
                // word is not asked for again.
                hit.meaning = it == found.end() ? std::string() : it->second;
                hit.meaningKnown = true;
            }
        } else if (outcome.status == Outcome::Status::TableMissing) {
            result_.meaningsMissing = true;
        }
        // Otherwise the words are listed without their meanings, to be
        // looked up again when shown; without a connection nothing more is asked.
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
    // The database is opened only for a search that is still under way, so a query rejected at
    // once needs no connection.
    if (!search.done() && !database_.isConnected()) {
        const WordDatabase::OpenResult opened = database_.OpenDatabase();
        if (opened != WordDatabase::OpenResult::Connected)
            search.stop(QString::fromStdString(database_.openFailureMessage(opened, WordDatabase::SetUpNote::Always)));
        else
            meanings_.forget(); // a new connection may reach other data
    }
    // The search table is brought in step before the first statement, so words written since the
    // last search are found.
    if (!search.done())
        catchUp();
    // Runs the statements one after another on the shared connection until next() returns null,
    // each outcome and its rows going to take().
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
    // Each word starts at -1; an empty list returns without sending a statement, and a failed
    // statement returns all -1.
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
