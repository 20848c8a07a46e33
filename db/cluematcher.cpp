// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/cluematcher.h"

#include <mysqld_error.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "db/clueanalysis.h"
#include "db/cluedata.h"
#include "db/meaningterms.h"
#include "db/searchforms.h"
#include "db/worddatabase.h"

namespace kv {

namespace {

// Rows one look-up of a clue form may give: enough for a pattern, and a
// bound on a vague word without one.
constexpr int RowsPerForm = 400;
// How much a clue word found in a Dutch meaning counts, against a hint's
// own weight (1..9).
constexpr int MeaningWeight = 8;
// A meaning word that only starts with the clue word.
constexpr int PrefixWeight = 3;
// A clue word counts as matched from this score on; below it (a guessed
// form in a longer word) it only adds to the score.
constexpr int MatchedScore = 10;
// Where the hint rows come from, per row of the statement.
enum Source { HintRow = 1, MeaningRow = 2, ShorterHintRow = 3, ShorterMeaningRow = 4, AbbreviationRow = 5 };

// Copies column i of the current row into a string; a NULL column, or an index past the row's
// columns, gives an empty string because Result::column then returns no value.
std::string field(const Result& r, unsigned i)
{
    return std::string(r.column(i).value_or(std::string_view()));
}

// One word the clue rows point at, keyed by its folded form so rows for different spellings merge.
// perTerm keeps, for each clue term index, the highest score any row gave; fromMeaning is set when
// a meaning row raised a term's best; abbreviation is set once an abbreviation row fits the
// spelled-out clue.
struct Candidate {
    std::string word;
    QString folded;
    std::unordered_map<int, int> perTerm; // term -> best score
    bool fromMeaning = false;
    bool abbreviation = false;
};

} // namespace

// star holds the position of the last '%' seen in like, and mark the text position that '%' was
// last tried from. On a mismatch the '%' takes one more character and matching resumes just after
// it. Example "k%n" against "kraan": k matches, '%' sets star 1, 'n' fails on r, a, a, then
// matches the final n, and p reaches 3, the end, so it returns true.
bool likeMatches(const QString& like, const QString& text)
{
    // Iterative wildcard match with back-tracking to the last "%".
    qsizetype p = 0, t = 0, star = -1, mark = 0;
    while (t < text.size()) {
        if (p < like.size() && (like.at(p) == u'_' || like.at(p) == text.at(t))) {
            ++p;
            ++t;
        } else if (p < like.size() && like.at(p) == u'%') {
            star = p++;
            mark = t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Trailing '%' signs match nothing, so "kraan%" still matches "kraan" once the text is used
    // up.
    while (p < like.size() && like.at(p) == u'%')
        ++p;
    return p == like.size();
}

// Works on the lowercased lemma; a lemma under two letters gives an empty list. Vowel endings go
// onto every stem, and consonant endings go onto the lemma as it is. Example "boom": the stems are
// boom and bom, giving among others bomen, booms, boompje and geboomd. The lemma itself is
// removed, so a form never equals it.
QStringList inflectedForms(const QString& lemma)
{
    const QString w = lemma.toLower();
    QStringList out;
    if (w.size() < 2)
        return out;
    auto isVowel = [](QChar c) { return QStringLiteral("aeiouy").contains(c); };
    const QChar last = w.back();
    // The stem before an ending that starts with a vowel: a long vowel loses
    // a letter ("boom" -> "bom"), a short one doubles its consonant ("bal" ->
    // "ball"), s and f voice ("huis" -> "huiz").
    QStringList stems{w};
    const qsizetype n = w.size();
    // Two equal vowels before a final consonant: one is dropped ("boom" -> "bom"); 'y' counts as a
    // vowel here.
    if (n >= 3 && !isVowel(last) && isVowel(w.at(n - 2)) && w.at(n - 2) == w.at(n - 3))
        stems << w.left(n - 2) + last;
    // A single vowel between consonants: the final consonant doubles ("bal" -> "ball", hence
    // "ballen").
    if (n >= 3 && !isVowel(last) && isVowel(w.at(n - 2)) && !isVowel(w.at(n - 3)))
        stems << w + last;
    // Iterates over a copy because stems grows inside the loop; the doubled and shortened stems
    // get the s->z and f->v forms as well.
    for (const QString& s : QStringList(stems)) {
        if (s.endsWith(u's'))
            stems << s.chopped(1) + u'z';
        if (s.endsWith(u'f'))
            stems << s.chopped(1) + u'v';
    }
    for (const QString& s : stems)
        out << s + QStringLiteral("en") << s + QStringLiteral("e") << s + QStringLiteral("er") << s + QStringLiteral("de")
            << s + QStringLiteral("den");
    // Endings added to the unchanged lemma: plural s, past te/ten, diminutives, st, and the
    // participles ge...d and ge...t.
    out << w + u's' << w + QStringLiteral("te") << w + QStringLiteral("ten") << w + QStringLiteral("je")
        << w + QStringLiteral("tje") << w + QStringLiteral("pje") << w + QStringLiteral("etje") << w + QStringLiteral("st")
        << QStringLiteral("ge") + w + u'd' << QStringLiteral("ge") + w + u't';
    out.removeDuplicates();
    out.removeAll(w);
    return out;
}

// Only a reference to the database is kept, so it must outlive the matcher; meanings_ and words_
// are built on the same database.
ClueMatcher::ClueMatcher(WordDatabase& database)
    : database_(database)
    , meanings_(database)
    , words_(database)
{ }

// A clue that parseClue gives a language is sent to the meanings search as a translation. Any
// other clue is analysed into terms, and one UNION ALL statement reads hints and meaning words for
// every form of every term. The rows are scored per term into candidates, and shorter lemmas are
// widened to inflected forms. The zoekvorm table gives counts, and the hits are sorted and cut to
// MaxHits. After them come the pattern's most common remaining words, and outcome.matched counts
// only the clue's hits.
ClueSearchOutcome ClueMatcher::search(const QString& patternText, bool ijOneBox, const QString& clueText)
{
    ClueSearchOutcome outcome;
    Connection& c = database_.connection_;
    // Records the status and the connection's last error text, drops any hits gathered so far, and
    // returns a copy of outcome.
    auto fail = [&](ClueSearchOutcome::Status status) {
        outcome.status = status;
        outcome.error = c.errorText();
        outcome.hits.clear();
        return outcome;
    };
    // Wraps text in quotes after escaping it through the connection, for use inside a statement.
    auto literal = [&](const QString& text) { return "'" + c.escape(text.toStdString()) + "'"; };

    WordQuery query;
    query.ijOneBox = ijOneBox;
    query.pattern = parseSearchPattern(patternText, ijOneBox);
    const SearchPattern& p = query.pattern;
    // An empty pattern, or a single "%", admits every word: no pattern condition is added and
    // zoekvorm is never asked.
    const bool anyWord = p.empty || p.like == QLatin1String("%");

    // Which words kvls holds (the search table has a row for each), how
    // common they are, and their spelling there; asked for the words found.
    std::unordered_map<std::string, FoundWord> inTable; // folded form -> word, count
    // Asks zoekvorm about all the words in one IN statement; an empty list returns true without a
    // query. Rows are keyed by sortForm of the stored word, and emplace keeps the first row for a
    // key. A count that is not a number parses as 0.
    auto lookUp = [&](const QStringList& words) {
        std::string list;
        for (const QString& w : words)
            list += (list.empty() ? "" : ",") + literal(w);
        if (list.empty())
            return true;
        Result r;
        if (!c.query("SELECT woord, aantal FROM zoekvorm FORCE INDEX (woord) WHERE woord IN (" + list + ")", &r))
            return false;
        while (r.next()) {
            FoundWord w{field(r, 0), static_cast<std::uint32_t>(std::strtoul(field(r, 1).c_str(), nullptr, 10))};
            inTable.emplace(sortForm(w.word), std::move(w));
        }
        return true;
    };
    // Maps a missing table to TablesMissing and any other error to Failed.
    auto failed = [&] {
        return fail(c.errorNumber() == ER_NO_SUCH_TABLE ? ClueSearchOutcome::Status::TablesMissing
                                                        : ClueSearchOutcome::Status::Failed);
    };
    // With ijOneBox the pattern was parsed in box form, so a folded word is converted by boxForm
    // before the LIKE check.
    auto formOf = [&](const QString& folded) { return ijOneBox ? boxForm(folded) : folded; };
    auto fits = [&](const QString& folded) { return anyWord || likeMatches(p.like, formOf(folded)); };

    // shorter holds words from the shorter-length rows: per folded word, per term, the best weight
    // times form weight.
    std::unordered_map<QString, Candidate> candidates; // by folded form
    std::unordered_map<QString, std::unordered_map<int, int>> shorter; // lemma -> term -> score
    bool translation = false;

    const Clue foreign = parseClue(clueText);
    if (!foreign.language.isEmpty()) {
        translation = true;
        // With ijOneBox the word query's table and condition go along so the meanings search
        // filters on the box-form pattern; otherwise an empty string is passed.
        MeaningSearch found = meanings_.search(parseWordPattern(patternText), foreign,
                                               ijOneBox ? wordQueryTable(query) + " WHERE TRUE" +
                                                       wordQueryCondition(query, [&](std::string_view t) { return c.escape(t); })
                                                        : std::string());
        if (found.status != MeaningSearch::Status::Ok)
            return fail(found.status == MeaningSearch::Status::TablesMissing ? ClueSearchOutcome::Status::TablesMissing
                                                                             : ClueSearchOutcome::Status::Failed);
        // Each translation counts as one matched term with score 0, in the order the meanings
        // search gave.
        for (const MeaningHit& h : found.hits) {
            ClueHit hit;
            hit.word = h.word;
            hit.kind = ClueHit::Kind::Translation;
            hit.termsMatched = 1;
            outcome.hits.push_back(std::move(hit));
        }
    } else {
        // Compound parts are judged against the word table, in one look-up.
        QStringList parts;
        // Collects the compound parts of each token and of at most its first two lemma guesses.
        for (const QString& token : searchTokens(clueText)) {
            parts << compoundParts(token);
            for (const QString& lemma : lemmaGuesses(token).mid(0, 2))
                parts << compoundParts(lemma);
        }
        parts.removeDuplicates();
        std::unordered_set<QString> known;
        if (!parts.isEmpty()) {
            std::string list;
            for (const QString& part : parts)
                list += (list.empty() ? "" : ",") + literal(part);
            Result r;
            // One statement finds which parts zoekvorm holds; their vorm values form the known set
            // that analyseClue tests words against.
            if (!c.query("SELECT vorm FROM zoekvorm WHERE woord IN (" + list + ")", &r))
                return fail(c.errorNumber() == ER_NO_SUCH_TABLE ? ClueSearchOutcome::Status::TablesMissing
                                                                : ClueSearchOutcome::Status::Failed);
            while (r.next())
                known.insert(QString::fromStdString(field(r, 0)));
        }
        const ClueAnalysis analysis = analyseClue(clueText, [&](const QString& w) { return known.count(w) > 0; });

        // Every form of every term: its hints and its meaning words, each a
        // range read of a key; the pattern is checked inside the hint key.
        std::string hintCondition, meaningCondition, shorterCondition, shorterMeaningCondition;
        const char* lengthColumn = ijOneBox ? "vakjes" : "lengte";
        const char* formColumn = ijOneBox ? "vakvorm" : "vorm";
        if (!anyWord) {
            // A pattern made only of '_' with an exact length needs just the length test. Example:
            // "_____" gives " AND lengte = 5" and no LIKE.
            const bool lengthOnly = p.exactLength && p.like.count(u'_') == p.like.size();
            if (p.exactLength)
                hintCondition += std::string(" AND ") + lengthColumn + " = " + std::to_string(p.length);
            if (!lengthOnly)
                hintCondition += std::string(" AND ") + formColumn + " LIKE " + literal(p.like);
            // Meaning rows get the LIKE only without ijOneBox; with it, fits() filters them when
            // the rows are read.
            if (!ijOneBox)
                meaningCondition = " AND woord LIKE " + literal(p.like);
            // Shorter words run from the length minus 4 (at least 2) to the length minus 1.
            // Example: length 7 gives BETWEEN 3 AND 6, and length 4 gives BETWEEN 2 AND 3.
            // Patterns under 4 letters get no shorter rows.
            if (p.exactLength && p.length >= 4)
                shorterCondition = std::string(" AND ") + lengthColumn + " BETWEEN " + std::to_string(std::max(2, p.length - 4)) +
                    " AND " + std::to_string(p.length - 1);
            if (p.exactLength && p.length >= 4)
                shorterMeaningCondition = " AND CHAR_LENGTH(woord) BETWEEN " + std::to_string(std::max(2, p.length - 4)) +
                    " AND " + std::to_string(p.length - 1);
        }
        std::string statement;
        // Each select sits in its own parentheses (closed by limit), so RowsPerForm bounds every
        // form separately.
        auto add = [&](const std::string& select) { statement += (statement.empty() ? "" : " UNION ALL ") + select; };
        const std::string limit = " LIMIT " + std::to_string(RowsPerForm) + ")";
        for (std::size_t t = 0; t < analysis.terms.size(); ++t) {
            const ClueTerm& term = analysis.terms[t];
            for (std::size_t fi = 0; fi < term.forms.size(); ++fi) {
                const ClueForm& f = term.forms[fi];
                // A form ending in '*' is a stem and is matched as a token prefix.
                const bool stem = f.text.endsWith(u'*');
                const QString text = stem ? f.text.chopped(1) : f.text;
                // Every row starts with the term index, the form index and the source, so it maps
                // back to analysis.terms[t].forms[fi]. Column 3 is the word, 4 the weight, 5
                // uitleg or nr, and 6 the meaning token.
                const std::string head = "(SELECT " + std::to_string(t) + "," + std::to_string(fi) + ",";
                const std::string token =
                    stem ? " token LIKE '" + c.escape(likePrefix(text)) + "%'" : " token = " + literal(text);
                add(head + std::to_string(HintRow) + ", woord, gewicht, uitleg, '' FROM aanwijzing WHERE" + token +
                    hintCondition + limit);
                // A guessed form is looked up as a whole word: its prefixes say little.
                const std::string meaningToken =
                    f.weight >= 3 || stem ? " token LIKE '" + c.escape(likePrefix(text)) + "%'" : " token = " + literal(text);
                add(head + std::to_string(MeaningRow) + ", woord, 0, nr, token FROM betekenis_woord WHERE" + meaningToken +
                    meaningCondition + limit);
                // Shorter rows are asked only for forms marked lemma, and only when the pattern
                // has an exact length of at least 4.
                if (!shorterCondition.empty() && f.lemma) {
                    add(head + std::to_string(ShorterHintRow) + ", woord, gewicht, uitleg, '' FROM aanwijzing WHERE" + token +
                        shorterCondition + limit);
                    // Shorter meaning rows carry MeaningWeight in the weight column and match the
                    // token exactly.
                    add(head + std::to_string(ShorterMeaningRow) + ", woord, " + std::to_string(MeaningWeight) +
                        ", nr, token FROM betekenis_woord WHERE token = " + literal(text) + shorterMeaningCondition + limit);
                }
            }
        }
        // Abbreviation rows point at no term, so they carry 0,0 and get their own limit of 2000.
        if (analysis.abbreviation)
            add("(SELECT 0,0," + std::to_string(AbbreviationRow) +
                ", woord, gewicht, uitleg, '' FROM aanwijzing WHERE token = 'afkorting'" + hintCondition + " LIMIT 2000)");
        if (!statement.empty()) {
            Result r;
            if (!c.query(statement, &r)) {
                if (c.errorNumber() != ER_NO_SUCH_TABLE)
                    return fail(ClueSearchOutcome::Status::Failed);
                return fail(ClueSearchOutcome::Status::TablesMissing);
            }
            while (r.next()) {
                const int term = std::atoi(field(r, 0).c_str());
                const int formIndex = std::atoi(field(r, 1).c_str());
                const int source = std::atoi(field(r, 2).c_str());
                // Abbreviation rows use this form with weight 3, since they have no entry in
                // analysis.terms.
                static const ClueForm abbreviationForm{QStringLiteral("afkorting"), 3};
                const ClueForm& form = source == AbbreviationRow
                    ? abbreviationForm
                    : analysis.terms[static_cast<std::size_t>(term)].forms[static_cast<std::size_t>(formIndex)];
                const int formWeight = form.weight;
                const std::string word = field(r, 3);
                const QString folded = foldedForm(QString::fromStdString(word));
                // Column 4 holds the hint's gewicht, 0 for meaning rows, or MeaningWeight for
                // shorter meaning rows.
                const int weight = std::atoi(field(r, 4).c_str());
                // Shorter rows become no candidates and skip the pattern check, because their
                // length differs from the pattern's. Example: gewicht 5 with form weight 3 stores
                // 15 unless a higher score is already there.
                if (source == ShorterHintRow || source == ShorterMeaningRow) {
                    int& s = shorter[folded][term];
                    s = std::max(s, weight * formWeight);
                    continue;
                }
                // Drops rows outside the pattern: prefix rows and, under ijOneBox, meaning rows
                // that the SQL left unfiltered.
                if (!fits(folded))
                    continue;
                Candidate& cand = candidates[folded];
                if (cand.word.empty()) {
                    cand.word = word;
                    cand.folded = folded;
                }
                if (source == AbbreviationRow) {
                    // A fit of 0 skips the row, but the candidate is already in the map; with no
                    // term scores it is dropped when the hits are built. Otherwise fit*10 goes to
                    // every term, or to term 0 when the clue has no terms.
                    const int fit = abbreviationFit(folded, analysis.spelledOut);
                    if (fit == 0)
                        continue;
                    cand.abbreviation = true;
                    for (std::size_t t = 0; t < analysis.terms.size(); ++t) {
                        int& s = cand.perTerm[static_cast<int>(t)];
                        s = std::max(s, fit * 10);
                    }
                    if (analysis.terms.empty())
                        cand.perTerm[0] = fit * 10;
                    continue;
                }
                // A meaning word that only starts with the clue word ("artsenij"
                // for "arts") says less than the word itself.
                const bool prefixOnly =
                    source == MeaningRow && QString::fromStdString(field(r, 6)).compare(form.text, Qt::CaseInsensitive) != 0;
                // Example: an exact meaning row with form weight 2 scores 8*2 = 16 and counts as
                // matched. A prefix row with weight 3 scores 3*3 = 9, below MatchedScore, and only
                // adds to the score.
                const int score = (source == MeaningRow ? (prefixOnly ? PrefixWeight : MeaningWeight) : weight) * formWeight;
                int& s = cand.perTerm[term];
                // fromMeaning is set only when a meaning row sets a new best; a later, higher hint
                // row leaves it set.
                if (score > s) {
                    s = score;
                    if (source == MeaningRow)
                        cand.fromMeaning = true;
                }
            }
        }
        // The words found, best first, and the inflected forms of shorter
        // ones, looked up in the word table in one statement.
        std::vector<Candidate*> ranked;
        for (auto& [folded, cand] : candidates)
            ranked.push_back(&cand);
        // Compares first the number of terms scoring at least MatchedScore, then the sum of the
        // scores.
        auto strength = [](const Candidate* x) {
            int matched = 0, score = 0;
            for (const auto& [term, s] : x->perTerm) {
                matched += s >= MatchedScore ? 1 : 0;
                score += s;
            }
            return std::make_pair(matched, score);
        };
        std::sort(ranked.begin(), ranked.end(),
                  [&](const Candidate* x, const Candidate* y) { return strength(x) > strength(y); });
        // Only the best 2*MaxHits candidates are asked in zoekvorm; the others keep count 0 and,
        // unless anyWord, inWordTable false.
        if (ranked.size() > static_cast<std::size_t>(MaxHits) * 2)
            ranked.resize(static_cast<std::size_t>(MaxHits) * 2);
        QStringList asked;
        for (const Candidate* x : ranked)
            asked << QString::fromStdString(x->word);
        // Inflected forms of shorter lemmas that fit the pattern go into the same look-up.
        for (const auto& [lemma, perTerm] : shorter)
            for (const QString& form : inflectedForms(lemma))
                if (fits(form))
                    asked << form;
        if (!anyWord && !lookUp(asked))
            return failed();

        // An answer in an inflected form takes its lemma's matches: the
        // clue "dagbladen" finds KRANT, the pattern wants KRANTEN.
        for (const auto& [lemma, perTerm] : shorter) {
            for (const QString& form : inflectedForms(lemma)) {
                // A form becomes a candidate only when zoekvorm returned it; with anyWord nothing
                // was asked, so no form does.
                const auto stored = inTable.find(form.toStdString());
                if (stored == inTable.end() || !fits(form))
                    continue;
                // Inflected as the clue is: a plural for a plural, a past for a past.
                const Ending ending = endingOf(form);
                bool alike = false;
                for (const auto& [term, score] : perTerm)
                    alike = alike || endingOf(analysis.terms[static_cast<std::size_t>(term)].word) == ending;
                if (!alike)
                    continue;
                Candidate& cand = candidates[form];
                if (cand.word.empty()) {
                    cand.folded = form;
                    cand.word = stored->second.word;
                }
                for (const auto& [term, score] : perTerm) {
                    if (endingOf(analysis.terms[static_cast<std::size_t>(term)].word) != ending)
                        continue;
                    int& s = cand.perTerm[term];
                    // Score minus one ranks an inflected match just under a direct one. Example:
                    // 16 becomes 15, and std::max keeps a better direct score.
                    s = std::max(s, score - 1);
                }
            }
        }
        for (auto& [folded, cand] : candidates) {
            // Skips candidates with no term scores, which happens after an abbreviation fit of 0,
            // and entries without a word.
            if (cand.perTerm.empty() || cand.word.empty())
                continue;
            ClueHit hit;
            hit.word = cand.word;
            hit.kind = cand.abbreviation ? ClueHit::Kind::Abbreviation
                : cand.fromMeaning       ? ClueHit::Kind::Meaning
                                         : ClueHit::Kind::Hint;
            for (const auto& [term, score] : cand.perTerm) {
                hit.termsMatched += score >= MatchedScore ? 1 : 0;
                hit.score += score;
            }
            const auto it = inTable.find(folded.toStdString());
            hit.count = it == inTable.end() ? 0 : it->second.count;
            // With anyWord nothing was looked up, so every hit counts as held.
            hit.inWordTable = anyWord || it != inTable.end();
            outcome.hits.push_back(std::move(hit));
        }
        // Order: more terms matched first, then a higher score, then a higher count, then the word
        // alphabetically.
        std::sort(outcome.hits.begin(), outcome.hits.end(), [](const ClueHit& a, const ClueHit& b) {
            if (a.termsMatched != b.termsMatched)
                return a.termsMatched > b.termsMatched;
            if (a.score != b.score)
                return a.score > b.score;
            if (a.count != b.count)
                return a.count > b.count;
            return a.word < b.word;
        });
    }
    if (outcome.hits.size() > static_cast<std::size_t>(MaxHits))
        outcome.hits.resize(MaxHits);
    // Translation hits are looked up only after the cut, so at most MaxHits words are asked.
    if (translation) {
        QStringList asked;
        for (const ClueHit& h : outcome.hits)
            asked << QString::fromStdString(h.word);
        if (!anyWord && !lookUp(asked))
            return failed();
        for (ClueHit& h : outcome.hits) {
            const auto it = inTable.find(sortForm(h.word));
            h.count = it == inTable.end() ? 0 : it->second.count;
            h.inWordTable = anyWord || it != inTable.end();
        }
    }
    outcome.matched = outcome.hits.size();

    // Never an empty list while the pattern has words: the rest, most common first.
    std::unordered_set<std::string> listed;
    for (const ClueHit& h : outcome.hits)
        listed.insert(sortForm(h.word));
    if (!anyWord) {
        Result r;
        // The pattern's most common words, up to MaxHits. These are added with kind Pattern, no
        // terms matched and inWordTable true, so the list can reach twice MaxHits.
        if (!c.query("SELECT z.woord, z.aantal FROM " + wordQueryTable(query) + " WHERE TRUE" +
                         wordQueryCondition(query, [&](std::string_view text) { return c.escape(text); }) +
                         " ORDER BY z.aantal DESC, z.vorm LIMIT " + std::to_string(MaxHits),
                     &r))
            return failed();
        while (r.next()) {
            ClueHit hit;
            hit.word = field(r, 0);
            if (listed.count(sortForm(hit.word)))
                continue;
            hit.count = static_cast<std::uint32_t>(std::strtoul(field(r, 1).c_str(), nullptr, 10));
            outcome.hits.push_back(std::move(hit));
        }
    }
    return outcome;
}

} // namespace kv
