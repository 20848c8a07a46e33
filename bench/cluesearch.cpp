// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/cluesearch.h"

#include "db/worddatabase.h"
#include "engine/meaningterms.h"
#include "engine/search.h"

namespace kv::bench {

// Holds the search engine, built on the same database that whyMissed queries directly.
struct ClueSearch::State {
    explicit State(WordDatabase& database)
        : engine(database)
    { }
    SearchEngine engine;
};

ClueSearch::ClueSearch(WordDatabase& database)
    : database_(database)
    , state_(std::make_unique<State>(database))
{ }

// Defaulted here rather than in the header because destroying the unique_ptr needs State to be a
// complete type.
ClueSearch::~ClueSearch() = default;

ClueAnswer ClueSearch::search(const ClueQuestion& question)
{
    ClueAnswer answer;
    Query query;
    query.pattern = question.pattern;
    query.ijOneBox = question.ijOneBox;
    query.clue = question.clue;
    const SearchResult found = state_->engine.search(query);
    // Any status other than Found clears ok, and runSet then ends the benchmark with the error
    // text.
    answer.ok = found.status == SearchResult::Status::Found;
    answer.error = found.error + qPrintable(found.stopped);
    // Indexed by hit.kind's integer value, so the order must follow that enum; runSet tells
    // pattern-only finds by a note starting with "pattern".
    static const char* const kinds[] = {"pattern", "meaning", "shared translation", "translation", "hint", "abbreviation"};
    for (const Hit& hit : found.hits) {
        answer.words.push_back(QString::fromStdString(hit.word));
        // A note reads, for example, "meaning terms 2 count 5 (not in kvls)"; words and notes grow
        // together, so index i of one belongs to index i of the other.
        answer.notes.push_back(std::string(kinds[static_cast<int>(hit.kind)]) + " terms " + std::to_string(hit.termsMatched) +
                               " count " + std::to_string(hit.count) + (hit.inWordTable ? "" : " (not in kvls)"));
    }
    return answer;
}

std::string ClueSearch::whyMissed(const ClueQuestion& question, const QString& answer, std::size_t rank)
{
    // The answer was found but ranked below ten; runSet adds whether the clue or the pattern
    // listed it.
    if (rank > 0)
        return "listed at " + std::to_string(rank);
    const std::string word = answer.toLower().toStdString();
    // True when the table has a row whose column equals the lowered answer; a failing query counts
    // as no row.
    auto holds = [&](const std::string& table, const std::string& column) {
        Rows rows;
        return database_.run(Statement("SELECT 1 FROM " + table + " WHERE " + column + " = ").value(word).sql(" LIMIT 1"), rows)
                   .ok() &&
            !rows.empty();
    };
    const Clue clue = parseClue(question.clue);
    // A clue with a language only checks the vertaling column, so it never reaches the other
    // tables.
    if (!clue.language.isEmpty())
        return holds("vertaling", "vertaling") ? "not a translation of the clue's word" : "answer in no table";
    const bool listed = holds("kvls", "woord");
    const bool meaning = holds("betekenis", "woord");
    const bool translated = holds("vertaling", "woord");
    const bool hinted = holds("aanwijzing", "woord");
    if (!listed && !meaning && !translated && !hinted)
        return "answer in no table";
    if (hinted || meaning)
        return "clue words not matched";
    // Only listed or translated answers get here, with no meaning and no hint.
    if (!meaning)
        return listed ? "no meaning" : "no meaning, not in kvls";
    return "clue words not matched";
}

} // namespace kv::bench
