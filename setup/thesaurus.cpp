// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/thesaurus.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <QRegularExpression>

#include "setup/dictd.h"
#include "setup/wordnet.h"

namespace kv::setup {

namespace {

// The meaning line shown for a hint is kept short: its first words say enough.
constexpr qsizetype LineLength = 300;

std::vector<std::string_view> split(std::string_view line, char by)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(by, start);
        out.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return out;
        start = end + 1;
    }
}

// "Laubgehölz (fachspr.) (Oberbegriff)": the word, and whether it names a class.
struct Term {
    QString text; // notes taken off
    bool isClass = false;
    bool isWord = false; // one word, no gap to fill in
};

Term readTerm(std::string_view raw)
{
    static const QRegularExpression note(QStringLiteral("\\(([^()]*)\\)"));
    Term term;
    QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    bool gap = false;
    for (auto it = note.globalMatch(text); it.hasNext();) {
        const QString what = it.next().captured(1).trimmed();
        term.isClass = term.isClass || what == QLatin1String("Oberbegriff");
        gap = gap || what == QLatin1String("...");
    }
    term.text = text.remove(note).simplified();
    term.isWord = !gap && !term.text.contains(u' ') && isPuzzleWord(term.text);
    return term;
}

QString meaningLine(const QStringList& words, const QStringList& classes)
{
    QString line = words.join(QStringLiteral(", "));
    if (!classes.isEmpty())
        line += QStringLiteral("; Oberbegriff: ") + classes.join(QStringLiteral(", "));
    if (line.size() > LineLength) {
        const qsizetype cut = line.lastIndexOf(u',', LineLength - 2);
        line = line.left(cut > 0 ? cut : LineLength - 2) + QStringLiteral(" …");
    }
    return line;
}

} // namespace

std::vector<ThesaurusMeaning> parseMyThes(std::string_view dat)
{
    std::vector<ThesaurusMeaning> out;
    std::unordered_set<std::string_view> seen; // a meaning's terms as written
    std::size_t start = dat.find('\n'); // the first line names the encoding
    std::size_t meaningLines = 0; // still to come under the current headword
    while (start != std::string_view::npos && start < dat.size()) {
        ++start;
        std::size_t end = dat.find('\n', start);
        std::string_view line = dat.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::vector<std::string_view> fields = split(line, '|');
        if (meaningLines == 0) {
            // "eiche|1": a headword and how many meaning lines follow.
            std::size_t n = 0;
            if (fields.size() == 2) {
                const std::string_view count = fields[1];
                const auto [at, error] = std::from_chars(count.data(), count.data() + count.size(), n);
                if (error != std::errc() || at != count.data() + count.size())
                    n = 0;
            }
            meaningLines = n;
            continue;
        }
        --meaningLines;
        if (fields.size() < 2)
            continue;
        // The first field is the part of speech ("-", "(Nom)").
        const std::string_view terms = line.substr(fields[0].size() + 1);
        if (!seen.insert(terms).second)
            continue;
        ThesaurusMeaning meaning;
        QStringList shownWords, shownClasses;
        for (std::size_t i = 1; i < fields.size(); ++i) {
            const Term t = readTerm(fields[i]);
            if (t.text.isEmpty())
                continue;
            (t.isClass ? shownClasses : shownWords) << t.text;
            if (t.isWord)
                (t.isClass ? meaning.classes : meaning.words) << t.text;
        }
        if (meaning.words.isEmpty())
            continue;
        meaning.line = meaningLine(shownWords, shownClasses);
        out.push_back(std::move(meaning));
    }
    return out;
}

ClueDataSource thesaurusHints(const std::vector<ThesaurusMeaning>& meanings, const ForeignDutch& dictionary,
                              const std::string& name, unsigned number, const std::string& language)
{
    // Below this a relation rests on two unsure translations: more noise than help.
    constexpr int LeastWeight = 4;
    // A meaning of more words than this is a loose field ("großartig",
    // "toll", "super", ...): its words are no synonyms of one another.
    constexpr qsizetype MostSynonyms = 12;
    // A class of a class is looked up only for a word of few meanings.
    constexpr std::size_t MostMeanings = 3;

    struct Dutch {
        QString word;
        int sure;
    };
    // A foreign word's Dutch words: sure (3) when it has one, less (2) when
    // two or three, hardly (1) when more.
    auto translate = [&](const QStringList& foreign) {
        std::vector<Dutch> out;
        for (const QString& f : foreign) {
            const QStringList& dutch = dictionary.dutchOf(wordNetKey(f));
            const int sure = dutch.size() == 1 ? 3 : dutch.size() <= 3 ? 2 : 1;
            for (const QString& d : dutch) {
                const auto same = std::find_if(out.begin(), out.end(),
                                               [&](const Dutch& o) { return o.word.compare(d, Qt::CaseInsensitive) == 0; });
                if (same == out.end())
                    out.push_back({d, sure});
                else
                    same->sure = std::max(same->sure, sure);
            }
        }
        return out;
    };

    std::unordered_map<std::string, std::vector<std::size_t>> meaningsOf; // a word's key -> its meanings
    for (std::size_t i = 0; i < meanings.size(); ++i)
        for (const QString& w : meanings[i].words)
            meaningsOf[wordNetKey(w)].push_back(i);

    ClueDataSource source;
    source.name = name;
    source.number = number;
    std::vector<ClueHint> hints;
    auto hint = [&](const Dutch& token, const Dutch& answer, ClueHintKind kind, int weight, unsigned line) {
        if (weight >= LeastWeight && token.word.compare(answer.word, Qt::CaseInsensitive) != 0)
            hints.push_back({token.word.toLower(), answer.word, kind, std::min(weight, 9), line});
    };
    unsigned lineNumber = 0;
    for (const ThesaurusMeaning& m : meanings) {
        const std::vector<Dutch> members = translate(m.words);
        std::vector<const Dutch*> answers;
        for (const Dutch& d : members)
            if (isAnswerWord(d.word))
                answers.push_back(&d);
        if (answers.empty())
            continue;
        const std::size_t before = hints.size();
        const unsigned line = lineNumber + 1;
        if (m.words.size() <= MostSynonyms)
            for (const Dutch* a : answers)
                for (const Dutch& t : members)
                    hint(t, *a, ClueHintKind::Synonym, 2 * std::min(a->sure, t.sure) + 1, line);
        // Its classes, and theirs one level up ("Ahorn": Laubbaum, Baum).
        QStringList above;
        for (const QString& c : m.classes)
            if (const auto it = meaningsOf.find(wordNetKey(c)); it != meaningsOf.end() && it->second.size() <= MostMeanings)
                for (std::size_t j : it->second)
                    for (const QString& up : meanings[j].classes)
                        if (!m.classes.contains(up, Qt::CaseInsensitive) && !above.contains(up, Qt::CaseInsensitive))
                            above << up;
        for (const Dutch& t : translate(m.classes))
            for (const Dutch* a : answers)
                hint(t, *a, ClueHintKind::Category, a->sure + t.sure, line);
        for (const Dutch& t : translate(above))
            for (const Dutch* a : answers)
                hint(t, *a, ClueHintKind::Category, a->sure + t.sure - 1, line);
        if (hints.size() > before)
            source.lines.push_back({++lineNumber, m.line, language});
    }

    source.hints = strongestHints(std::move(hints));
    return source;
}

} // namespace kv::setup
