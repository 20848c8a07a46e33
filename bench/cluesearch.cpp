// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/cluesearch.h"

#include "db/cluematcher.h"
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
        : matcher(database)
    { }
    ClueMatcher matcher;
};

ClueSearch::ClueSearch(WordDatabase& database)
    : database_(database)
    , state_(std::make_unique<State>(database))
{ }

ClueSearch::~ClueSearch() = default;

ClueAnswer ClueSearch::search(const ClueQuestion& question)
{
    ClueAnswer answer;
    const ClueSearchOutcome found = state_->matcher.search(question.pattern, question.ijOneBox, question.clue);
    answer.ok = found.status == ClueSearchOutcome::Status::Ok;
    answer.error = found.error;
    static const char* const kinds[] = {"meaning", "hint", "translation", "abbreviation", "pattern"};
    for (const ClueHit& hit : found.hits) {
        answer.words.push_back(QString::fromStdString(hit.word));
        answer.notes.push_back(std::string(kinds[static_cast<int>(hit.kind)]) + " terms " + std::to_string(hit.termsMatched) +
                               " score " + std::to_string(hit.score) + " count " + std::to_string(hit.count) +
                               (hit.inWordTable ? "" : " (not in kvls)"));
    }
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
    const bool hinted = holds("SELECT 1 FROM aanwijzing WHERE woord = '" + word + "' LIMIT 1");
    if (!listed && !meaning && !translated && !hinted)
        return "answer in no table";
    if (hinted || meaning)
        return "clue words not matched";
    if (!meaning)
        return listed ? "no meaning" : "no meaning, not in kvls";
    return "clue words not matched";
}

} // namespace kv::bench
