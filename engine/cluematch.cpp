// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/cluematch.h"

namespace kv {

namespace {

// " AND <column> ..." when the filter narrows anything.
Statement fits(const WordFilter& filter, const char* column)
{
    // A non-empty word list takes the pattern's place: the column must be one of its words, and
    // the LIKE is left out.
    if (!filter.among.empty())
        return Statement(std::string(" AND ") + column + " IN ").append(filter.among);
    // "%" matches every word, so it would narrow nothing; the empty Statement adds no condition.
    if (filter.like.empty() || filter.like == "%")
        return {};
    return Statement(std::string(" AND ") + column + " LIKE ").value(filter.like);
}

// Each source's statement ends with this, so a source gives at most MaxClueHits rows.
const std::string Limit = " LIMIT " + std::to_string(MaxClueHits);

ClueSource translations(const Clue& clue, const WordFilter& filter)
{
    ClueSource source;
    source.kind = Hit::Kind::Translation;
    source.line = ClueSource::Line::Note;
    // The same note for every hit of this source: the language's name, " voor ", then the clue
    // word.
    source.note = (languageName(clue.language) + QStringLiteral(" voor ") + clue.word).toStdString();
    source.statement = Statement("SELECT DISTINCT vertaling FROM vertaling WHERE woord = ")
                           .value(clue.word.toStdString())
                           .sql(" AND taal = ")
                           .value(clue.language.toStdString())
                           .append(fits(filter, "vertaling"))
                           .sql(" ORDER BY vertaling" + Limit);
    return source;
}

// Each clue word is a range read of the token index, tagged with its bit;
// a line's mask says which clue words it holds, a word's masks together
// must hold them all. The line holding the most is the one shown.
ClueSource meaningMatch(const QStringList& tokens, const WordFilter& filter)
{
    Statement union_;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (i > 0)
            union_.sql(" UNION ALL ");
        // Each clue word's rows carry its own bit (first 1, second 2, third 4). The trailing "%"
        // lets "arts" also find the token "artsenij".
        union_.sql("SELECT " + std::to_string(1u << i) + " AS bit, woord, nr FROM betekenis_woord WHERE token LIKE ")
            .value(likePrefix(tokens.at(i)) + "%")
            .append(fits(filter, "woord"));
    }
    // The bits of all clue words: for three words (1 << 3) - 1 = 7. A word is kept only when its
    // lines' masks OR together to 7.
    const unsigned all = (1u << tokens.size()) - 1;
    ClueSource source;
    source.kind = Hit::Kind::Meaning;
    source.line = ClueSource::Line::FromRow;
    // Innermost, per word and line: which clue words that line holds. Middle, per word: the best
    // line's count and that line's nr, the lowest nr on a tie. Outer: that line's text.
    source.statement = Statement("SELECT m.woord, (SELECT b.tekst FROM betekenis b WHERE b.woord = m.woord AND b.nr = m.regel "
                                 "LIMIT 1) "
                                 "FROM (SELECT woord, MAX(BIT_COUNT(lijn)) AS best, "
                                 "SUBSTRING_INDEX(GROUP_CONCAT(nr ORDER BY BIT_COUNT(lijn) DESC, nr), ',', 1) AS regel FROM "
                                 "(SELECT woord, nr, BIT_OR(bit) AS lijn FROM (")
                           .append(union_)
                           .sql(") h GROUP BY woord, nr) l GROUP BY woord HAVING BIT_OR(lijn) = " + std::to_string(all) +
                                ") m ORDER BY m.best DESC, m.woord" + Limit);
    return source;
}

ClueSource sharedTranslations(const QString& token, const WordFilter& filter)
{
    ClueSource source;
    source.kind = Hit::Kind::SharedTranslation;
    source.line = ClueSource::Line::LookedUp;
    // Counts the distinct (language, translation) pairs the word shares with the token, leaving
    // out the token itself.
    source.statement = Statement("SELECT v2.woord, COUNT(DISTINCT v2.taal, v2.vertaling) AS gedeeld FROM vertaling v1 "
                                 "JOIN vertaling v2 ON v2.taal = v1.taal AND v2.vertaling = v1.vertaling WHERE v1.woord = ")
                           .value(token.toStdString())
                           .sql(" AND v2.woord <> v1.woord")
                           .append(fits(filter, "v2.woord"))
                           .sql(" GROUP BY v2.woord ORDER BY gedeeld DESC, v2.woord" + Limit);
    return source;
}

} // namespace

std::vector<ClueSource> clueSources(const Clue& clue, const WordFilter& filter)
{
    // A clue naming a language is answered by its translations alone.
    if (!clue.language.isEmpty())
        return {translations(clue, filter)};
    // Words past MaxClueWords are dropped, so every bit fits the mask.
    const QStringList tokens = clue.tokens.mid(0, MaxClueWords);
    if (tokens.isEmpty())
        return {};
    std::vector<ClueSource> sources{meaningMatch(tokens, filter)};
    // Shared translations are asked for a one-word clue only, after the meaning matches.
    if (tokens.size() == 1)
        sources.push_back(sharedTranslations(tokens.front(), filter));
    return sources;
}

} // namespace kv
