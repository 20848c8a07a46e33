// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/cluesearch.h"

#include "db/meanings.h"
#include "db/meaningterms.h"
#include "db/worddatabase.h"
#include "db/wordsearch.h"

namespace kv {
Connection& benchmarkConnection(WordDatabase& database);
}

namespace kv::bench {

struct ClueSearch::State {
    explicit State(WordDatabase& database)
        : meanings(database)
        , words(database)
    { }
    Meanings meanings;
    WordSearch words;
};

ClueSearch::ClueSearch(WordDatabase& database)
    : database_(database)
    , state_(std::make_unique<State>(database))
{ }

ClueSearch::~ClueSearch() = default;

// As the window does it: the pattern alone on the search table, a clue on
// the meanings, narrowed by the search table when IJ fills one box.
ClueAnswer ClueSearch::search(const ClueQuestion& question)
{
    ClueAnswer answer;
    WordQuery query;
    query.ijOneBox = question.ijOneBox;
    query.pattern = parseSearchPattern(question.pattern, question.ijOneBox);
    const Clue clue = parseClue(question.clue);
    if (clue.empty()) {
        WordSearchOutcome found = state_->words.search(query);
        answer.ok = found.status == WordSearchOutcome::Status::Ok;
        answer.error = found.error;
        for (const FoundWord& w : found.words)
            answer.words.push_back(QString::fromStdString(w.word));
        return answer;
    }
    std::string filter;
    if (query.ijOneBox)
        filter = wordQueryTable(query) + " WHERE TRUE" +
            wordQueryCondition(query, [this](std::string_view text) { return database_.escape(text); });
    MeaningSearch found = state_->meanings.search(parseWordPattern(question.pattern), clue, filter);
    answer.ok = found.status == MeaningSearch::Status::Ok;
    answer.error = found.error;
    for (const MeaningHit& hit : found.hits)
        answer.words.push_back(QString::fromStdString(hit.word));
    return answer;
}

std::string ClueSearch::whyMissed(const ClueQuestion& question, const QString& answer, std::size_t rank)
{
    if (rank > 0)
        return "listed at " + std::to_string(rank);
    Connection& c = benchmarkConnection(database_);
    const std::string word = c.escape(answer.toLower().toStdString());
    auto holds = [&](const std::string& statement) {
        const auto rows = c.queryRows(statement);
        return rows && !rows->empty();
    };
    const Clue clue = parseClue(question.clue);
    if (!clue.language.isEmpty())
        return holds("SELECT 1 FROM vertaling WHERE vertaling = '" + word + "' LIMIT 1") ? "not a translation of the clue's word"
                                                                                         : "answer in no table";
    const bool listed = holds("SELECT 1 FROM kvls WHERE woord = '" + word + "' LIMIT 1");
    const bool meaning = holds("SELECT 1 FROM betekenis WHERE woord = '" + word + "' LIMIT 1");
    const bool translated = holds("SELECT 1 FROM vertaling WHERE woord = '" + word + "' LIMIT 1");
    if (!listed && !meaning && !translated)
        return "answer in no table";
    if (!meaning)
        return listed ? "no meaning" : "no meaning, not in kvls";
    return "clue words not matched";
}

} // namespace kv::bench
