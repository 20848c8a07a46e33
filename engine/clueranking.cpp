// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/clueranking.h"

#include <algorithm>
#include <bit>
#include <tuple>

#include "engine/wordquery.h"

namespace kv {

int ClueCandidate::bestLine(int* which) const
{
    int best = 0, bestNr = 0;
    for (const auto& [line, terms] : lineTerms) {
        const int n = std::popcount(terms);
        if (n > best || (n == best && line < bestNr)) {
            best = n;
            bestNr = line;
        }
    }
    if (which)
        *which = bestNr;
    return best;
}

std::unordered_map<int, int> ClueCandidate::scores() const
{
    std::unordered_map<int, int> sum = perTerm;
    // A hint key is term * HintSourceSlots + source, so integer division recovers the term. For
    // example, key 35 is term 2, source 3. Each source's best adds to the term's own score.
    for (const auto& [key, score] : perTermHint)
        sum[key / HintSourceSlots] += score;
    // Shared translations are credited to term 0.
    if (sharedScore > 0)
        sum[0] += sharedScore;
    return sum;
}

std::pair<int, int> ClueCandidate::strength(const ClueWeights& weights) const
{
    int matched = 0, score = 0;
    for (const auto& [term, s] : scores()) {
        // A term counts as matched only when its summed score reaches matchedScore. With the
        // defaults, meaning 8 plus a hint of 3 gives 11, which is matched.
        matched += s >= weights.matchedScore ? 1 : 0;
        score += s;
    }
    return {matched, score};
}

unsigned ClueCandidate::matchedTerms(const ClueWeights& weights) const
{
    unsigned mask = 0;
    // Terms outside 0..31 have no bit in the mask, so they are skipped.
    for (const auto& [term, s] : scores())
        if (s >= weights.matchedScore && term >= 0 && term < 32)
            mask |= 1u << term;
    return mask;
}

RankKey rankKey(const ClueCandidate& candidate, std::uint32_t count, const ClueWeights& weights, unsigned qualifiers)
{
    RankKey key;
    std::tie(key.termsMatched, key.score) = candidate.strength(weights);
    // Only matched terms not flagged as qualifiers count as heads.
    key.headsMatched = std::popcount(candidate.matchedTerms(weights) & ~qualifiers);
    key.lineTerms = candidate.bestLine();
    // A best line under the threshold scores 0, so a line with one clue word ranks no better than
    // none.
    if (key.lineTerms < weights.lineTerms)
        key.lineTerms = 0;
    key.count = count;
    key.word = candidate.word;
    key.folded = candidate.folded;
    return key;
}

bool ranksBefore(const RankKey& a, const RankKey& b)
{
    // Numeric fields compare with a and b swapped, so larger counts and scores come first. Word
    // and folded compare unswapped, so ties end alphabetically ascending. The function is true
    // when a goes before b.
    return std::tie(b.termsMatched, b.headsMatched, b.lineTerms, b.score, b.count, a.word, a.folded) <
        std::tie(a.termsMatched, a.headsMatched, a.lineTerms, a.score, a.count, b.word, b.folded);
}

std::vector<const ClueCandidate*> preCut(const ClueCandidates& candidates, std::size_t limit, const ClueWeights& weights,
                                         unsigned qualifiers)
{
    std::vector<std::pair<RankKey, const ClueCandidate*>> keyed;
    keyed.reserve(candidates.size());
    for (const auto& [folded, cand] : candidates)
        if (!cand.word.empty())
            keyed.emplace_back(rankKey(cand, 0, weights, qualifiers), &cand);
    // The limit is clamped to the available candidates; partial_sort orders only those first n and
    // leaves the rest unordered.
    const std::size_t n = std::min(limit, keyed.size());
    const auto before = [](const auto& x, const auto& y) { return ranksBefore(x.first, y.first); };
    std::partial_sort(keyed.begin(), keyed.begin() + static_cast<std::ptrdiff_t>(n), keyed.end(), before);
    std::vector<const ClueCandidate*> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(keyed[i].second);
    return out;
}

bool TableView::holds(const std::string& word) const
{
    // With no counts map, nothing is held; words are matched by their sortForm.
    return counts && counts->count(sortForm(word)) > 0;
}

std::uint32_t TableView::count(const std::string& word) const
{
    if (!counts)
        return 0;
    const auto it = counts->find(sortForm(word));
    return it == counts->end() ? 0 : it->second;
}

void placeClueHit(Hit& hit, const TableView& table)
{
    const bool held = table.holds(hit.word);
    // When the table was not asked, every hit passes as in the table, but its commonness stays -1
    // because holds is false.
    hit.inWordTable = !table.counts || held;
    hit.count = table.count(hit.word);
    hit.commonness = held ? commonness(hit.count) : -1;
    hit.group = Hit::Group::Clue;
}

std::vector<RankedHit> rank(const ClueCandidates& candidates, const TableView& table, const ClueWeights& weights,
                            unsigned qualifiers)
{
    std::vector<std::pair<RankKey, RankedHit>> ranked;
    for (const auto& [folded, cand] : candidates) {
        if (cand.empty())
            continue;
        // What only the clue's own words suggest is an answer only when the word table holds it.
        const bool guessOnly =
            cand.guessed && !cand.fromMeaning && cand.perTermHint.empty() && cand.sharedScore == 0 && !cand.abbreviation;
        // With a null counts map holds is false, so guess-only candidates, and all candidates when
        // decides is set, are dropped.
        if ((guessOnly || table.decides) && !table.holds(cand.word))
            continue;
        RankedHit r;
        r.hit.word = cand.word;
        r.hit.kind = cand.abbreviation || cand.truncated ? Hit::Kind::Abbreviation
            : cand.fromMeaning                           ? Hit::Kind::Meaning
            : cand.shared                                ? Hit::Kind::SharedTranslation
                                                         : Hit::Kind::Hint;
        // The line holding most clue words is shown, else the one the candidate kept.
        r.line = cand.line;
        int ownLine = 0;
        cand.bestLine(&ownLine);
        // A meaning line holding clue words replaces the kept line; the lemma is cleared and the
        // hint line kept.
        if (ownLine > 0)
            r.line = {ownLine, cand.line.hintLine, {}};
        placeClueHit(r.hit, table);
        RankKey key = rankKey(cand, r.hit.count, weights, qualifiers);
        r.hit.termsMatched = key.termsMatched;
        ranked.emplace_back(std::move(key), std::move(r));
    }
    // The whole list is sorted before cutting to MaxClueHits, so the cut keeps the best by the
    // full key, count included.
    std::sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return ranksBefore(x.first, y.first); });
    if (ranked.size() > static_cast<std::size_t>(MaxClueHits))
        ranked.resize(static_cast<std::size_t>(MaxClueHits));
    std::vector<RankedHit> out;
    out.reserve(ranked.size());
    for (auto& [key, r] : ranked)
        out.push_back(std::move(r));
    return out;
}

} // namespace kv
