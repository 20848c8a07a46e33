// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/cluematcher.h"

#include <QRegularExpression>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "db/connection.h"
#include "db/statements.h"
#include "db/worddatabase.h"
#include "engine/clueanalysis.h"
#include "engine/cluematch.h"
#include "engine/dutchverbs.h"
#include "engine/meanings.h"
#include "engine/schema.h"
#include "engine/searchforms.h"

namespace kv {

namespace {

// Where the hint rows come from, per row of the statement.
enum Source {
    HintRow = 1,
    MeaningRow = 2,
    ShorterHintRow = 3,
    ShorterMeaningRow = 4,
    AbbreviationRow = 5,
    VerbHintRow = 6,
    VerbMeaningRow = 7,
    DefinitionRow = 8,
    GapRow = 9,
    GapHintRow = 10,
    GrammarRow = 11
};
std::string field(const Result& r, unsigned i)
{
    return std::string(r.column(i).value_or(std::string_view()));
}

int number(const Result& r, unsigned i)
{
    return std::atoi(field(r, i).c_str());
}

} // namespace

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
    while (p < like.size() && like.at(p) == u'%')
        ++p;
    return p == like.size();
}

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
    if (n >= 3 && !isVowel(last) && isVowel(w.at(n - 2)) && w.at(n - 2) == w.at(n - 3))
        stems << w.left(n - 2) + last;
    if (n >= 3 && !isVowel(last) && isVowel(w.at(n - 2)) && !isVowel(w.at(n - 3)))
        stems << w + last;
    for (const QString& s : QStringList(stems)) {
        if (s.endsWith(u's'))
            stems << s.chopped(1) + u'z';
        if (s.endsWith(u'f'))
            stems << s.chopped(1) + u'v';
    }
    for (const QString& s : stems)
        out << s + QStringLiteral("en") << s + QStringLiteral("e") << s + QStringLiteral("er");
    out << w + u's' << w + QStringLiteral("je") << w + QStringLiteral("tje") << w + QStringLiteral("pje")
        << w + QStringLiteral("etje") << w + QStringLiteral("st");
    // As a verb's infinitive or stem ("ren" of rennen): its pasts, participle and present.
    for (const VerbReading& r : verbReadings(w))
        if (r.form == VerbForm::Infinitive || r.form == VerbForm::Stem)
            for (const VerbForms& v : conjugations(r.infinitive))
                out << v.present << v.pastSingular << v.pastPlural << v.participle;
    out.removeDuplicates();
    out.removeAll(w);
    return out;
}

QStringList grammarForms(Grammar form, const QString& word)
{
    const QString w = word.toLower();
    QStringList out;
    auto ending = [&](Ending wanted) {
        for (const QString& f : inflectedForms(w))
            if (endingOf(f) == wanted)
                out << f;
    };
    const std::vector<VerbForms> verbs = conjugations(w);
    switch (form) {
    case Grammar::None: break;
    case Grammar::Plural:
        ending(Ending::Plural);
        out << w + QStringLiteral("eren") << w + QStringLiteral("ën") << w + QStringLiteral("'s");
        break;
    case Grammar::Singular: out = lemmaGuesses(w); break;
    case Grammar::Past:
        for (const VerbForms& v : verbs)
            out << v.pastSingular << v.pastPlural;
        break;
    case Grammar::Participle:
        for (const VerbForms& v : verbs)
            out << v.participle;
        break;
    case Grammar::PresentParticiple: out << w + u'd' << w + QStringLiteral("de"); break;
    case Grammar::Diminutive: ending(Ending::Diminutive); break;
    case Grammar::Comparative:
        for (const QString& f : inflectedForms(w))
            if (f.endsWith(QLatin1String("er")))
                out << f;
        out << w + QStringLiteral("der");
        break;
    case Grammar::Superlative: out << w + QStringLiteral("st") << w + QStringLiteral("ste"); break;
    case Grammar::Feminine:
        out << w + QStringLiteral("in") << w + QStringLiteral("es") << w + u'e' << w + QStringLiteral("ster");
        if (w.endsWith(QLatin1String("aar")))
            out << w.chopped(3) + QStringLiteral("ares");
        if (w.endsWith(QLatin1String("er")))
            out << w.chopped(2) + QStringLiteral("ster");
        if (w.endsWith(QLatin1String("eur")))
            out << w.chopped(3) + QStringLiteral("euse") << w.chopped(3) + QStringLiteral("rice");
        break;
    }
    out.removeDuplicates();
    out.removeAll(w);
    out.removeIf([](const QString& f) { return f.isEmpty(); });
    return out;
}

QStringList grammarInflections(Grammar form)
{
    switch (form) {
    case Grammar::Plural: return {QStringLiteral("pl")};
    case Grammar::Past: return {QStringLiteral("past")};
    case Grammar::Participle: return {QStringLiteral("pp")};
    case Grammar::PresentParticiple: return {QStringLiteral("pprs")};
    case Grammar::Comparative: return {QStringLiteral("comp")};
    case Grammar::Superlative: return {QStringLiteral("sup")};
    default: return {};
    }
}

ClueMatch::ClueMatch(const WordQuery& words, const std::string& wordLike, const QString& clue, const ClueWeights& weights)
    : weights_(weights)
    , words_(words)
    , like_(wordLike)
    , clueText_(clue)
    , clue_(parseClue(clue))
{
    const SearchPattern& p = words_.pattern;
    const bool anyPattern = p.empty || p.like == QLatin1String("%");
    // Without a pattern or letters there is no list of words to check the hits against.
    anyWord_ = anyPattern && words_.letters.empty && !words_.commonOnly;
    if (!clue_.language.isEmpty()) {
        WordFilter filter;
        if (!words_.patternOnly())
            filter.among = wordsMeeting(words_);
        else if (!anyPattern)
            filter.like = like_;
        ClueSource source = clueSources(clue_, filter).front();
        translationNote_ = std::move(source.note);
        step_ = Step::Translation;
        statement_ = std::move(source.statement);
        return;
    }
    // What the clue's reading asks of the word table, in one look-up: its words
    // (a name is written capitalised there) and their parts.
    for (const QString& token : searchTokens(clue))
        parts_ << token << wordsToJudge(token);
    parts_.removeDuplicates();
    if (parts_.isEmpty()) {
        // No word to judge (a clue of small words only): read without the word table.
        takeAnalysis(analyseClue(clueText_, [](const QString&) { return false; }));
        enterHints();
        return;
    }
    enterParts();
}

void ClueMatch::enterParts()
{
    step_ = Step::Parts;
    Statement in;
    for (qsizetype i = 0; i < parts_.size(); ++i)
        (i ? in.sql(",") : in).value(parts_.at(i).toStdString());
    statement_ = Statement("SELECT 0, vorm, woord, '', '' FROM zoekvorm WHERE woord IN (").append(in).sql(")");
    // The analyser's readings of the same words: lemmas, and parts longer
    // than the word table's words.
    if (withForms_)
        statement_.sql(" UNION ALL SELECT 1, vorm COLLATE utf8mb4_bin, lemma, klasse, buiging FROM woordvorm WHERE vorm IN (")
            .append(in)
            .sql(")");
}

void ClueMatch::addInflected(const QString& form, const std::string& stored, int term, int lemmaScore, const QString& lemma)
{
    ClueCandidate& cand = candidate(form, stored);
    // Without a line of its own the form shows its lemma's.
    if (const auto line = lemmaLines_.find(lemma);
        line != lemmaLines_.end() && cand.line.meaningLine == 0 && cand.line.hintLine == 0 && cand.lineTerms.empty())
        cand.line = line->second.second;
    // A step from what the clue word found: a little less sure.
    int& s = cand.perTerm[term];
    s = std::max(s, lemmaScore - weights_.inflectionStep);
}

QStringList ClueMatch::verbFormsOf(const QString& infinitive) const
{
    QStringList out;
    for (const VerbForms& v : conjugations(infinitive))
        for (VerbForm f : verbForms_)
            if (const QString form = v.form(f); fits(form) && !out.contains(form))
                out << form;
    return out;
}

void ClueMatch::takeAnalysis(ClueAnalysis analysis)
{
    analysis_ = std::move(analysis);
    // An abbreviation cut from its word: "prof" of "professor", "tel" of "telefoon".
    const SearchPattern& p = words_.pattern;
    if (analysis_.abbreviation && analysis_.spelledOut.size() == 1 && p.exactLength && p.length >= 2) {
        const QString word = analysis_.spelledOut.front().toLower();
        const QString cut = foldedForm(word.left(p.length));
        if (word.size() > p.length && fits(cut)) {
            ClueCandidate& cand = candidate(cut, cut.toStdString());
            cand.guessed = cand.truncated = true;
            cand.perTerm[0] = abbreviationFit(cut, analysis_.spelledOut) * weights_.abbreviationScale;
        }
    }
    // An abbreviation of several words that no list holds is mostly their
    // initials ("nc" of "na Christus"): a candidate below every listed one.
    if (analysis_.abbreviation && analysis_.spelledOut.size() >= 2 && p.exactLength &&
        analysis_.spelledOut.size() == static_cast<qsizetype>(p.length)) {
        QString initials;
        for (const QString& w : analysis_.spelledOut)
            initials += w.front().toLower();
        if (const QString folded = foldedForm(initials); fits(folded)) {
            ClueCandidate& cand = candidate(folded, initials.toStdString());
            cand.abbreviation = true;
            for (std::size_t t = 0; t < std::max<std::size_t>(analysis_.terms.size(), 1); ++t)
                cand.perTerm[static_cast<int>(t)] = weights_.matchedScore;
        }
    }
    for (const ClueTerm& term : analysis_.terms)
        for (const ClueForm& f : term.forms)
            if (f.verbForm != VerbForm::None && std::find(verbForms_.begin(), verbForms_.end(), f.verbForm) == verbForms_.end())
                verbForms_.push_back(f.verbForm);
    // "meervoud van kat": the forms the rules make, for the word table to judge.
    for (const QString& form : grammarForms(analysis_.grammar.form, analysis_.grammar.word))
        takeGrammar(form, weights_.grammarScore);
}

QStringList ClueMatch::diminutivesOf(const QString& noun) const
{
    QStringList out;
    for (const QString& form : inflectedForms(noun))
        if (endingOf(form) == Ending::Diminutive && fits(form))
            out << form;
    return out;
}

bool ClueMatch::fits(const QString& folded) const
{
    if (words_.pattern.empty || words_.pattern.like == QLatin1String("%"))
        return true;
    return likeMatches(words_.pattern.like, words_.ijOneBox ? boxForm(folded) : folded);
}

void ClueMatch::fail(const Outcome& outcome)
{
    failure_ = outcome;
    hits_.clear();
    step_ = Step::Done;
}

void ClueMatch::enterHints()
{
    // Every form of every term: its hints and its meaning words, each a
    // range read of a key; the pattern is checked inside the hint key.
    const SearchPattern& p = words_.pattern;
    const bool anyPattern = p.empty || p.like == QLatin1String("%");
    Statement hintCondition, meaningCondition, shorterCondition, shorterMeaningCondition, verbCondition, verbMeaningCondition;
    const std::string lengthColumn = words_.ijOneBox ? "vakjes" : "lengte";
    const std::string formColumn = words_.ijOneBox ? "vakvorm" : "vorm";
    if (!anyPattern) {
        const bool lengthOnly = p.exactLength && p.like.count(u'_') == p.like.size();
        if (p.exactLength)
            hintCondition.sql(" AND " + lengthColumn + " = " + std::to_string(p.length));
        if (!lengthOnly)
            hintCondition.sql(" AND " + formColumn + " LIKE ").value(p.like.toStdString());
        if (!words_.ijOneBox)
            meaningCondition.sql(" AND woord LIKE ").value(p.like.toStdString());
        // A lemma's hints for an answer inflected like the clue word: up to four letters shorter.
        if (p.exactLength && p.length >= 4) {
            const std::string range = " BETWEEN " + std::to_string(std::max(2, p.length - weights_.lemmaShorterBy)) + " AND " +
                std::to_string(p.length - 1);
            shorterCondition.sql(" AND " + lengthColumn + range);
            shorterMeaningCondition.sql(" AND CHAR_LENGTH(woord)" + range);
        }
        // A verb's matches in the infinitive, to be put in the clue word's
        // form: as long as the answer or longer ("rennen" for RENDE).
        if (p.exactLength && !verbForms_.empty()) {
            const std::string range = " BETWEEN " + std::to_string(std::max(2, p.length - weights_.verbLengthSpread)) + " AND " +
                std::to_string(p.length + weights_.verbLengthSpread);
            verbCondition.sql(" AND " + lengthColumn + range + " AND " + formColumn + " LIKE '%n'");
            verbMeaningCondition.sql(" AND CHAR_LENGTH(woord)" + range + " AND woord LIKE '%n'");
        }
    }
    Statement statement;
    auto add = [&](const Statement& select) {
        if (!statement.empty())
            statement.sql(" UNION ALL ");
        statement.append(select);
    };
    const std::string limit = " LIMIT " + std::to_string(weights_.rowsPerForm) + ")";
    const std::string hintLimit = " LIMIT " + std::to_string(weights_.hintRowsPerForm) + ")";
    // A form's hints and meaning words of other lengths than the pattern's,
    // for an answer inflected from them.
    auto addLemmaReads = [&](const std::string& head, Source hintSource, Source meaningSource, const Statement& token,
                             const Statement& hintLength, const Statement& meaningLength) {
        if (withHints_)
            add(Statement(head + std::to_string(hintSource) + ", woord, gewicht, uitleg, '' FROM aanwijzing WHERE")
                    .append(token)
                    .append(hintLength)
                    .sql(limit));
        add(Statement(head + std::to_string(meaningSource) + ", woord, " + std::to_string(weights_.meaningWeight) +
                      ", nr, token FROM betekenis_woord WHERE")
                .append(token)
                .append(meaningLength)
                .sql(limit));
    };
    for (std::size_t t = 0; t < analysis_.terms.size(); ++t) {
        const ClueTerm& term = analysis_.terms[t];
        for (std::size_t fi = 0; fi < term.forms.size(); ++fi) {
            const ClueForm& f = term.forms[fi];
            if (f.weight == 0)
                continue;
            const bool stem = f.text.endsWith(u'*');
            const QString text = stem ? f.text.chopped(1) : f.text;
            const std::string head = "(SELECT " + std::to_string(t) + "," + std::to_string(fi) + ",";
            const Statement whole = Statement(" token = ").value(text.toStdString());
            const Statement prefix = Statement(" token LIKE ").value(likePrefix(text) + "%");
            const Statement& token = stem ? prefix : whole;
            if (withHints_)
                add(Statement(head + std::to_string(HintRow) + ", woord, gewicht, uitleg, '' FROM aanwijzing WHERE")
                        .append(token)
                        .append(hintCondition)
                        .sql(hintLimit));
            // A guessed form is looked up as a whole word: its prefixes say little.
            add(Statement(head + std::to_string(MeaningRow) + ", woord, 0, nr, token FROM betekenis_woord WHERE")
                    .append(f.weight >= 3 || stem ? prefix : whole)
                    .append(meaningCondition)
                    .sql(limit));
            if (!shorterCondition.empty() && f.lemma)
                addLemmaReads(head, ShorterHintRow, ShorterMeaningRow, whole, shorterCondition, shorterMeaningCondition);
        }
    }
    // The verb's infinitive, and the clue's other words as typed: "ging te
    // voet" asks what "gaan" and "voet" point at, put in the form of "ging".
    for (std::size_t t = 0; t < analysis_.terms.size() && !verbCondition.empty(); ++t) {
        const ClueTerm& term = analysis_.terms[t];
        for (std::size_t fi = 0; fi < term.forms.size(); ++fi) {
            const ClueForm& f = term.forms[fi];
            if (f.text.endsWith(u'*') || f.weight == 0 || (f.verbForm == VerbForm::None && fi > 0))
                continue;
            addLemmaReads("(SELECT " + std::to_string(t) + "," + std::to_string(fi) + ",", VerbHintRow, VerbMeaningRow,
                          Statement(" token = ").value(f.text.toStdString()), verbCondition, verbMeaningCondition);
        }
    }
    // What a one-word clue itself means names its synonyms: "peinzen" is
    // "heel diep nadenken".
    if (analysis_.terms.size() == 1 && !analysis_.abbreviation) {
        const ClueTerm& term = analysis_.terms.front();
        for (std::size_t fi = 0; fi < term.forms.size(); ++fi) {
            const ClueForm& f = term.forms[fi];
            if (f.weight >= 2 && !f.text.endsWith(u'*') && f.verbForm == VerbForm::None && (fi == 0 || f.lemma))
                add(Statement("(SELECT 0," + std::to_string(fi) + "," + std::to_string(DefinitionRow) +
                              ", woord, 0, nr, tekst FROM betekenis WHERE woord = ")
                        .value(f.text.toStdString())
                        .sql(" LIMIT " + std::to_string(weights_.definitionRows) + ")"));
        }
    }
    // A clue with a gap: the sayings and meaning lines that hold its words
    // around a word, through the clue's longest word and, when the clue
    // starts with words, the headwords that start so.
    if (!analysis_.gap.isEmpty()) {
        QString longest;
        for (const ClueTerm& term : analysis_.terms)
            if (term.word.size() > longest.size())
                longest = term.word;
        const std::string gapLimit = " LIMIT " + std::to_string(weights_.gapRows) + ")";
        // The words around the gap in their order, whatever stands between them.
        std::string around = "%";
        for (const QString& part : analysis_.gap) {
            static const QRegularExpression between(QStringLiteral("[^\\p{L}]+"), QRegularExpression::UseUnicodePropertiesOption);
            for (const QString& w : part.split(between, Qt::SkipEmptyParts))
                around += likePrefix(w) + "%";
            around += "%";
        }
        const std::string head = "(SELECT 0,0," + std::to_string(GapRow) + ", ";
        if (!longest.isEmpty())
            add(Statement(head +
                          "b.woord, 0, b.nr, b.tekst FROM betekenis_woord w JOIN betekenis b ON b.woord = w.woord AND "
                          "b.nr = w.nr WHERE w.token = ")
                    .value(longest.toStdString())
                    .sql(" AND b.tekst LIKE ")
                    .value(around)
                    .sql(gapLimit));
        // The dictionaries' sayings, their words marked apart from the ordinary hints.
        if (!longest.isEmpty() && withHints_)
            add(Statement("(SELECT 0,0," + std::to_string(GapHintRow) +
                          ", a.woord, 0, a.uitleg, u.tekst FROM aanwijzing a JOIN uitleg u ON u.id = a.uitleg WHERE a.token = ")
                    .value("=" + longest.toStdString())
                    .append(hintCondition)
                    .sql(" AND u.tekst LIKE ")
                    .value(around)
                    .sql(gapLimit));
    }
    // A form asked for by name: the analyser's forms of the word (irregular
    // ones too), or for a singular the lemma of a plural.
    if (analysis_.grammar.form != Grammar::None && withForms_) {
        const std::string head = "(SELECT 0,0," + std::to_string(GrammarRow) + ", ";
        const std::string word = analysis_.grammar.word.toStdString();
        if (analysis_.grammar.form == Grammar::Singular) {
            add(Statement(head + "lemma, 0, 0, '' FROM woordvorm WHERE vorm = ")
                    .value(word)
                    .sql(" AND buiging = 'pl' LIMIT 20)"));
        } else if (const QStringList inflections = grammarInflections(analysis_.grammar.form); !inflections.isEmpty()) {
            Statement in;
            for (const QString& i : inflections)
                (in.empty() ? in : in.sql(",")).value(i.toStdString());
            add(Statement(head + "vorm, 0, 0, '' FROM woordvorm WHERE lemma = ")
                    .value(word)
                    .sql(" AND buiging IN (")
                    .append(in)
                    .sql(") LIMIT 50)"));
        }
    }
    if (analysis_.abbreviation && withHints_)
        add(Statement("(SELECT 0,0," + std::to_string(AbbreviationRow) +
                      ", woord, gewicht, uitleg, '' FROM aanwijzing WHERE token = 'afkorting'")
                .append(hintCondition)
                .sql(" LIMIT " + std::to_string(weights_.abbreviationRows) + ")"));
    if (statement.empty()) {
        enterLookup();
        return;
    }
    step_ = Step::Hints;
    statement_ = std::move(statement);
}

void ClueMatch::takeHints(Result& rows)
{
    while (rows.next()) {
        const int term = number(rows, 0);
        const int formIndex = number(rows, 1);
        const int source = number(rows, 2);
        static const ClueForm abbreviationForm{QStringLiteral("afkorting"), 3};
        const ClueForm& form = source == AbbreviationRow
            ? abbreviationForm
            : analysis_.terms[static_cast<std::size_t>(term)].forms[static_cast<std::size_t>(formIndex)];
        const std::string word = field(rows, 3);
        const QString folded = foldedForm(QString::fromStdString(word));
        const int weight = number(rows, 4);
        if (source == VerbHintRow || source == VerbMeaningRow || source == ShorterHintRow || source == ShorterMeaningRow) {
            const bool verb = source == VerbHintRow || source == VerbMeaningRow;
            int& s = (verb ? verbLemmas_ : shorter_)[folded][term];
            s = std::max(s, weight * form.weight);
            // A Dutch meaning line before an English gloss, then the strongest.
            const bool meaning = source == VerbMeaningRow || source == ShorterMeaningRow;
            const int strength = (meaning ? weights_.dutchLineFirst : 0) + weight * form.weight;
            auto& [best, line] = lemmaLines_[folded];
            if (strength > best) {
                best = strength;
                line = {meaning ? number(rows, 5) : 0, meaning ? 0u : static_cast<unsigned>(number(rows, 5)), word};
            }
            continue;
        }
        if (source == DefinitionRow) {
            takeDefinition(QString::fromStdString(field(rows, 6)), form, {number(rows, 5), 0, word});
            continue;
        }
        if (source == GrammarRow) {
            takeGrammar(QString::fromStdString(word).toLower(), weights_.grammarSureScore);
            continue;
        }
        if (source == GapRow || source == GapHintRow) {
            takeGap(QString::fromStdString(field(rows, 6)),
                    source == GapRow ? MatchedLine{number(rows, 5), 0, word}
                                     : MatchedLine{0, static_cast<unsigned>(number(rows, 5)), {}});
            continue;
        }
        if (!fits(folded))
            continue;
        ClueCandidate& cand = candidate(folded, word);
        if (source == AbbreviationRow) {
            const int fit = abbreviationFit(folded, analysis_.spelledOut);
            if (fit == 0)
                continue;
            cand.abbreviation = true;
            for (std::size_t t = 0; t < analysis_.terms.size(); ++t) {
                int& s = cand.perTerm[static_cast<int>(t)];
                s = std::max(s, fit * weights_.abbreviationScale);
            }
            if (analysis_.terms.empty())
                cand.perTerm[0] = fit * weights_.abbreviationScale;
            continue;
        }
        // A meaning word that only starts with the clue word ("artsenij"
        // for "arts") says less than the word itself.
        const bool prefixOnly =
            source == MeaningRow && QString::fromStdString(field(rows, 6)).compare(form.text, Qt::CaseInsensitive) != 0;
        int score = (source == MeaningRow ? (prefixOnly ? weights_.prefixWeight : weights_.meaningWeight) : weight) * form.weight;
        // A verb form's infinitive finds the answer in the wrong form: the
        // clue "snelde" wants RENDE, not RENNEN; what it finds as it is
        // counts no more than a meaning word the clue word only starts.
        if (form.verbForm != VerbForm::None)
            score = std::min(score, weights_.prefixWeight * form.weight);
        const int line = number(rows, 5);
        // A line holds a clue word when it matches it, not when one of its words only starts alike.
        if (source == MeaningRow && term < 32 && score >= weights_.matchedScore)
            cand.lineTerms[line] |= 1u << term;
        if (source == HintRow && line > 0 && score > cand.hintScore) {
            cand.hintScore = score;
            cand.line.hintLine = static_cast<unsigned>(line);
        }
        // Each source of hints counts on its own: where two agree, the word is likelier.
        const int hintSource = static_cast<int>(static_cast<unsigned>(line) / ClueSourceStride);
        int& s = source == MeaningRow ? cand.perTerm[term] : cand.perTermHint[term * HintSourceSlots + hintSource];
        if (score > s) {
            s = score;
            if (source == MeaningRow)
                cand.fromMeaning = true;
        }
    }
}

void ClueMatch::takeDefinition(const QString& text, const ClueForm& form, const MatchedLine& line)
{
    const SearchPattern& p = words_.pattern;
    for (const QString& token : searchTokens(text)) {
        // The word itself, or the head of it as a compound: "nadenken" names DENKEN.
        QStringList named{token};
        if (p.exactLength && token.size() > p.length && p.length >= 4)
            named << token.right(p.length);
        for (qsizetype i = 0; i < named.size(); ++i) {
            const QString folded = foldedForm(named.at(i));
            if (!fits(folded))
                continue;
            ClueCandidate& cand = candidate(folded, named.at(i).toStdString());
            cand.guessed = true;
            if (cand.line.meaningLine == 0 && cand.line.hintLine == 0)
                cand.line = line;
            int& s = cand.perTerm[0];
            s = std::max(s, weights_.prefixWeight * (i == 0 ? form.weight : form.weight - weights_.inflectionStep));
        }
    }
}

void ClueMatch::takeGrammar(const QString& form, int score)
{
    const QString folded = foldedForm(form);
    if (form.isEmpty() || !fits(folded))
        return;
    ClueCandidate& cand = candidate(folded, form.toStdString());
    // A guess: listed only when the word table holds it.
    cand.guessed = true;
    for (std::size_t t = 0; t < std::max<std::size_t>(analysis_.terms.size(), 1); ++t) {
        int& s = cand.perTerm[static_cast<int>(t)];
        s = std::max(s, score);
    }
}

void ClueMatch::takeGap(const QString& text, const MatchedLine& line)
{
    const QString filler = gapFiller(analysis_.gap, text);
    const QString folded = foldedForm(filler);
    if (filler.isEmpty() || !fits(folded))
        return;
    ClueCandidate& cand = candidate(folded, filler.toStdString());
    cand.fromMeaning = true;
    if (cand.line.meaningLine == 0 && cand.line.hintLine == 0)
        cand.line = line;
    // It fills the gap of every clue word's saying.
    for (std::size_t t = 0; t < std::max<std::size_t>(analysis_.terms.size(), 1); ++t) {
        int& s = cand.perTerm[static_cast<int>(t)];
        s = std::max(s, weights_.gapScore);
    }
}

ClueCandidate& ClueMatch::candidate(const QString& folded, const std::string& word)
{
    ClueCandidate& cand = candidates_[folded];
    if (cand.word.empty()) {
        cand.word = word;
        cand.folded = folded;
    }
    return cand;
}

void ClueMatch::enterShared()
{
    // A single clue word's synonyms through the dictionaries' translations:
    // listed after what the meanings and hints found.
    if (clue_.tokens.size() != 1 || analysis_.abbreviation) {
        enterLookup();
        return;
    }
    WordFilter filter;
    const SearchPattern& p = words_.pattern;
    if (!words_.patternOnly() && !searchTableMissing_)
        filter.among = wordsMeeting(words_);
    else if (!p.empty && p.like != QLatin1String("%"))
        filter.like = like_;
    const std::vector<ClueSource> sources = clueSources(clue_, filter);
    if (sources.size() < 2) {
        enterLookup();
        return;
    }
    step_ = Step::Shared;
    statement_ = sources.back().statement;
}

void ClueMatch::takeShared(Result& rows)
{
    while (rows.next()) {
        const std::string word = field(rows, 0);
        const QString folded = foldedForm(QString::fromStdString(word));
        if (!fits(folded))
            continue;
        ClueCandidate& cand = candidates_[folded];
        if (cand.word.empty()) {
            cand.word = word;
            cand.folded = folded;
            cand.shared = true;
        }
        // One shared translation is a guess; each further one, in another
        // language or dictionary, makes a synonym likelier.
        cand.sharedScore = std::max(cand.sharedScore, std::min(number(rows, 1) * weights_.sharedWeight, weights_.sharedCap));
    }
}

void ClueMatch::enterLookup()
{
    // The words found, best first, and the inflected forms of shorter ones,
    // looked up in the search table in one statement: which kvls holds, how
    // common they are, their spelling there.
    QStringList asked;
    const std::size_t lookedUp = static_cast<std::size_t>(MaxClueHits * weights_.lookedUpPerHit);
    for (const ClueCandidate* c : preCut(candidates_, lookedUp, weights_, analysis_.qualifiers))
        asked << QString::fromStdString(c->word);
    for (const Hit& h : hits_)
        asked << QString::fromStdString(h.word);
    for (const auto& [lemma, perTerm] : shorter_)
        for (const QString& form : inflectedForms(lemma))
            if (fits(form))
                asked << form;
    for (const auto& [infinitive, perTerm] : verbLemmas_)
        for (const QString& form : verbFormsOf(infinitive))
            asked << form;
    for (const QString& noun : analysis_.diminutives)
        asked << diminutivesOf(noun);
    asked.removeDuplicates();
    if (anyWord_ || searchTableMissing_ || asked.isEmpty()) {
        rankCandidates();
        return;
    }
    step_ = Step::Lookup;
    statement_ = Statement("SELECT z.woord, z.aantal FROM zoekvorm z FORCE INDEX (woord) WHERE z.woord IN (");
    for (qsizetype i = 0; i < asked.size(); ++i)
        (i ? statement_.sql(",") : statement_).value(asked.at(i).toStdString());
    statement_.sql(")");
    // Letters and the commonness switch are the search table's to check.
    if (!words_.patternOnly())
        statement_.append(wordQueryCondition(words_));
}

void ClueMatch::takeLookup(Result& rows)
{
    while (rows.next()) {
        const std::string word = field(rows, 0);
        const std::string form = sortForm(word);
        const auto count = static_cast<std::uint32_t>(std::strtoul(field(rows, 1).c_str(), nullptr, 10));
        if (stored_.emplace(form, word).second || count > inTable_[form])
            inTable_[form] = count;
    }
}

void ClueMatch::rankCandidates()
{
    // Counted words only when the search table could say which are counted;
    // only words it passed when it checks more than the pattern.
    const bool counted = !anyWord_ && !searchTableMissing_;
    const TableView table{counted ? &inTable_ : nullptr, counted && !words_.patternOnly()};
    if (clue_.language.isEmpty()) {
        // An answer in an inflected form takes its lemma's matches: the
        // clue "dagbladen" finds KRANT, the pattern wants KRANTEN.
        for (const auto& [lemma, perTerm] : shorter_) {
            for (const QString& form : inflectedForms(lemma)) {
                const auto stored = stored_.find(form.toStdString());
                if (stored == stored_.end() || !fits(form))
                    continue;
                // Inflected as the clue is: a plural for a plural, a past for a past.
                const Ending ending = endingOf(form);
                bool alike = false;
                for (const auto& [term, score] : perTerm)
                    alike = alike || endingOf(analysis_.terms[static_cast<std::size_t>(term)].word) == ending;
                if (!alike)
                    continue;
                for (const auto& [term, score] : perTerm)
                    if (endingOf(analysis_.terms[static_cast<std::size_t>(term)].word) == ending)
                        addInflected(form, stored->second, term, score, lemma);
            }
        }
        // A verb's matches put in the clue word's form: "snelde" finds
        // RENNEN, the pattern wants RENDE; "ging te voet" finds LOPEN: LIEP.
        for (const auto& [infinitive, perTerm] : verbLemmas_) {
            for (const QString& form : verbFormsOf(infinitive)) {
                const auto stored = stored_.find(form.toStdString());
                if (stored == stored_.end())
                    continue;
                for (const auto& [term, score] : perTerm)
                    addInflected(form, stored->second, term, score, infinitive);
            }
        }
        // "kleine hond": HONDJE says what every clue word asks.
        for (const QString& noun : analysis_.diminutives)
            for (const QString& form : diminutivesOf(noun)) {
                const auto stored = stored_.find(form.toStdString());
                if (stored == stored_.end())
                    continue;
                for (std::size_t t = 0; t < analysis_.terms.size(); ++t)
                    addInflected(form, stored->second, static_cast<int>(t), weights_.diminutiveScore, noun);
            }
        hits_.clear();
        lines_.clear();
        for (RankedHit& r : rank(candidates_, table, weights_, analysis_.qualifiers)) {
            hits_.push_back(std::move(r.hit));
            lines_.push_back(std::move(r.line));
        }
    } else {
        for (Hit& hit : hits_)
            placeClueHit(hit, table);
        if (hits_.size() > static_cast<std::size_t>(MaxClueHits))
            hits_.resize(static_cast<std::size_t>(MaxClueHits));
    }
    enterLines();
}

void ClueMatch::enterLines()
{
    // The meaning line that matched the clue, for the rows shown first.
    Statement meanings, hints;
    const std::size_t shown = std::min<std::size_t>(hits_.size(), weights_.meaningLines);
    for (std::size_t i = 0; i < std::min(shown, lines_.size()); ++i) {
        const MatchedLine& l = lines_[i];
        if (l.meaningLine > 0)
            (meanings.empty() ? meanings : meanings.sql(","))
                .sql("(")
                .value(l.lemma.empty() ? hits_[i].word : l.lemma)
                .sql("," + std::to_string(l.meaningLine) + ")");
        else if (l.hintLine > 0 && withHints_)
            (hints.empty() ? hints : hints.sql(",")).sql(std::to_string(l.hintLine));
    }
    if (meanings.empty() && hints.empty()) {
        enterRest();
        return;
    }
    Statement statement;
    if (!meanings.empty())
        statement.sql("SELECT woord, nr, tekst, 'nld' FROM betekenis WHERE (woord, nr) IN (").append(meanings).sql(")");
    if (!hints.empty())
        statement.sql(meanings.empty() ? "" : " UNION ALL ")
            .sql("SELECT '', id, tekst, taal FROM uitleg WHERE id IN (")
            .append(hints)
            .sql(")");
    step_ = Step::Lines;
    statement_ = std::move(statement);
}

void ClueMatch::takeLines(Result& rows)
{
    std::unordered_map<std::string, std::string> meaningLines; // meaningKey + "\n" + nr -> text
    std::unordered_map<unsigned, std::string> hintLines;
    while (rows.next()) {
        const std::string word = field(rows, 0);
        std::string text = field(rows, 2);
        // A line in another language says which.
        if (const std::string language = field(rows, 3); language == "eng")
            text = "(Engels) " + text;
        else if (language == "deu")
            text = "(Duits) " + text;
        if (word.empty())
            hintLines[static_cast<unsigned>(number(rows, 1))] = std::move(text);
        else
            meaningLines[meaningKey(word) + "\n" + field(rows, 1)] = std::move(text);
    }
    for (std::size_t i = 0; i < std::min(hits_.size(), lines_.size()); ++i) {
        const MatchedLine& l = lines_[i];
        const auto m =
            meaningLines.find(meaningKey(l.lemma.empty() ? hits_[i].word : l.lemma) + "\n" + std::to_string(l.meaningLine));
        const auto h = hintLines.find(l.hintLine);
        // An inflected form says whose line it shows: "rennen: hard lopen" for RENDE.
        const std::string lemma = l.lemma.empty() ? std::string() : l.lemma + ": ";
        if (l.meaningLine > 0 && m != meaningLines.end()) {
            hits_[i].meaning = lemma + m->second;
            hits_[i].meaningKnown = true;
        } else if (l.hintLine > 0 && h != hintLines.end()) {
            hits_[i].meaning = lemma + h->second;
            hits_[i].meaningKnown = true;
        }
    }
}

void ClueMatch::enterRest()
{
    if (anyWord_) {
        step_ = Step::Done;
        return;
    }
    if (searchTableMissing_) {
        // The plain pattern needs no table of ours; anything more does.
        if (!words_.patternOnly()) {
            step_ = Step::Done;
            return;
        }
        step_ = Step::PlainRest;
        statement_ = searchStatement(like_);
        return;
    }
    step_ = Step::Rest;
    statement_ = wordSearchStatement(words_).sql(" ORDER BY z.aantal DESC, z.vorm LIMIT " + std::to_string(MaxClueHits));
}

void ClueMatch::takeRest(Result& rows)
{
    // Never an empty list while the pattern has words: the rest, most common first.
    std::unordered_set<std::string> listed;
    for (const Hit& h : hits_)
        listed.insert(sortForm(h.word));
    std::vector<Hit> rest;
    if (step_ == Step::Rest) {
        rest = readFoundWords(rows);
    } else {
        WordList words;
        if (readWordList(rows, words).ok())
            for (std::size_t i = 0; i < words.size(); ++i) {
                Hit hit;
                hit.word = std::string(words.at(i));
                rest.push_back(std::move(hit));
            }
    }
    for (Hit& hit : rest) {
        if (!listed.insert(sortForm(hit.word)).second)
            continue;
        hit.group = Hit::Group::Pattern;
        hits_.push_back(std::move(hit));
    }
}

void ClueMatch::take(const Outcome& outcome, Result& rows)
{
    const bool missing = outcome.status == Outcome::Status::TableMissing;
    switch (step_) {
    case Step::Done: return;

    case Step::Translation:
        if (missing) {
            meaningsMissing_ = true;
            searchTableMissing_ = !words_.patternOnly();
            return fail(outcome);
        }
        if (!outcome.ok())
            return fail(outcome);
        while (rows.next()) {
            Hit hit;
            hit.word = field(rows, 0);
            hit.kind = Hit::Kind::Translation;
            hit.meaning = translationNote_;
            hit.meaningKnown = true;
            hits_.push_back(std::move(hit));
        }
        return enterLookup();

    case Step::Parts: {
        if (missing && withForms_) {
            // Without the analyser's table the word table still judges.
            withForms_ = false;
            return enterParts();
        }
        std::unordered_set<QString> known;
        std::unordered_map<QString, bool> onlyNames; // folded form -> the table writes it capitalised only
        std::unordered_map<QString, std::vector<WordAnalysis>> readings; // form -> the analyser's readings
        if (missing)
            searchTableMissing_ = true;
        else if (!outcome.ok())
            return fail(outcome);
        while (outcome.ok() && rows.next()) {
            const QString folded = QString::fromStdString(field(rows, 1));
            const QString written = QString::fromStdString(field(rows, 2));
            known.insert(folded);
            if (number(rows, 0) == 1) {
                readings[folded].push_back(
                    {written.toLower(), QString::fromStdString(field(rows, 3)), QString::fromStdString(field(rows, 4))});
                continue;
            }
            const bool name = !written.isEmpty() && written.front().isUpper();
            const auto [it, first] = onlyNames.emplace(folded, name);
            if (!first)
                it->second = it->second && name;
        }
        takeAnalysis(analyseClue(
            clueText_, [&](const QString& w) { return known.count(w) > 0; },
            [&](const QString& w) {
                const auto it = onlyNames.find(w);
                return it != onlyNames.end() && it->second;
            },
            [&](const QString& w) {
                const auto it = readings.find(w);
                return it == readings.end() ? std::vector<WordAnalysis>{} : it->second;
            }));
        return enterHints();
    }

    case Step::Hints:
        if (missing && withHints_) {
            // Without the clue data the meanings still answer; ask again without it.
            withHints_ = false;
            hintsMissing_ = true;
            return enterHints();
        }
        if (missing) {
            meaningsMissing_ = true;
            return fail(outcome);
        }
        if (!outcome.ok())
            return fail(outcome);
        takeHints(rows);
        return enterShared();

    case Step::Shared:
        // Without translations the other sources still answer.
        if (outcome.ok())
            takeShared(rows);
        return enterLookup();

    case Step::Lookup:
        if (missing) {
            searchTableMissing_ = true;
        } else if (!outcome.ok()) {
            return fail(outcome);
        } else {
            takeLookup(rows);
        }
        return rankCandidates();

    case Step::Lines:
        // Without them the first meaning line is shown.
        if (outcome.ok())
            takeLines(rows);
        return enterRest();

    case Step::Rest:
        if (missing) {
            searchTableMissing_ = true;
            return enterRest();
        }
        [[fallthrough]];
    case Step::PlainRest:
        if (!outcome.ok())
            return fail(outcome);
        takeRest(rows);
        step_ = Step::Done;
        return;
    }
}

} // namespace kv
