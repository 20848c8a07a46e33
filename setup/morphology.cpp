// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/morphology.h"

#include <QProcess>
#include <QSet>

#include <map>
#include <set>
#include <stdexcept>

#include "engine/tablefill.h"
#include "setup/meaningsimport.h"

namespace kv::setup {

namespace {

// The tags that say a form is inflected, in the order they are looked for.
const char* const Inflections[] = {"pl", "past", "pp", "pprs", "pres", "comp", "sup", "ger"};

// "zoetwater<n><nt><sg><cmp>" -> its lemma and tags.
struct Part {
    // The text before the first "<", or the whole text when it has no tag.
    QString lemma;
    // Each text between "<" and the next ">", in order, without the brackets.
    QStringList tags;
};

// A text without "<" gives itself as lemma and no tags. A "<" with no ">" after it ends the tags.
// Any text between a ">" and the next "<" is dropped.
Part splitPart(const QString& text)
{
    Part p;
    const qsizetype open = text.indexOf(u'<');
    p.lemma = open < 0 ? text : text.left(open);
    // The loop starts at the first "<" and does not run when there is none. It then jumps to the
    // next "<" after each ">", and indexOf's -1 ends it.
    for (qsizetype i = open; i >= 0 && i < text.size();) {
        const qsizetype close = text.indexOf(u'>', i);
        if (close < 0)
            break;
        p.tags << text.mid(i + 1, close - i - 1);
        i = text.indexOf(u'<', close);
    }
    return p;
}

// The line's text between ^ and $, its escapes undone, split at unescaped "/".
QStringList fields(const QString& unit)
{
    // It starts with one empty field, so a unit without "/" gives one field and "a//b" gives an
    // empty middle one.
    QStringList out{QString()};
    for (qsizetype i = 0; i < unit.size(); ++i) {
        const QChar c = unit.at(i);
        // An escaped character is kept as it is, so "\/" does not split. A backslash at the very
        // end has nothing after it and is kept as a plain character.
        if (c == u'\\' && i + 1 < unit.size())
            out.back() += unit.at(++i);
        else if (c == u'/')
            out << QString();
        else
            out.back() += c;
    }
    return out;
}

} // namespace

// Each character of the set gets a backslash in front of it, the backslash itself included: "a/b"
// becomes "a\/b".
QString analyserInput(const QString& word)
{
    QString out;
    for (QChar c : word) {
        if (QStringLiteral("[]^$/\\@<>{}*").contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

std::vector<WordReading> parseAnalyses(const QString& line)
{
    const QString l = line.trimmed();
    // One unit only: "^form/reading/...$"; an unescaped "$" ends it.
    if (!l.startsWith(u'^') || !l.endsWith(u'$') || l.size() < 3)
        return {};
    const QString unit = l.mid(1, l.size() - 2);
    // Escaped characters are stepped over, so "\$" does not count. An unescaped "^" or "$" inside
    // means the line holds more than one unit, and then it gives nothing.
    for (qsizetype i = 0; i < unit.size(); ++i) {
        if (unit.at(i) == u'\\')
            ++i;
        else if (unit.at(i) == u'$' || unit.at(i) == u'^')
            return {};
    }
    const QStringList f = fields(unit);
    // Without a second field there is no reading. A "*" at the start of that field marks a form
    // the analyser does not know.
    if (f.size() < 2 || f.at(1).startsWith(u'*'))
        return {};
    const QString form = f.front();
    std::vector<WordReading> out;
    // Each field after the form is one reading, and "+" splits a reading into parts, as in a
    // compound.
    for (qsizetype i = 1; i < f.size(); ++i) {
        const QStringList pieces = f.at(i).split(u'+');
        std::vector<Part> parts;
        for (const QString& piece : pieces)
            parts.push_back(splitPart(piece));
        // A genitive "+s<gen>" is no compound: the reading is its first part's.
        if (parts.size() > 1 && parts.back().tags.contains(QStringLiteral("gen")))
            continue;
        const Part& last = parts.back();
        // tags.front() below relies on the tags not being empty, and lemma.front() relies on the
        // lemma not being empty.
        if (last.tags.isEmpty() || last.lemma.isEmpty() || last.tags.contains(QStringLiteral("compound-only-L")))
            continue;
        WordReading r;
        r.form = form.toLower();
        r.tags = last.tags;
        r.wordClass = last.tags.front().toStdString();
        // The first tag found in the order of Inflections wins, so a reading with both "pl" and
        // "ger" gets "pl". A reading with none of them keeps "".
        for (const char* inflection : Inflections)
            if (last.tags.contains(QLatin1String(inflection))) {
                r.inflection = inflection;
                break;
            }
        QString lemma = last.lemma.toLower();
        if (parts.size() > 1) {
            // A compound's modifiers as written, then its head's lemma; a
            // linking letter kept where the form has one ("bedrijfsleiders").
            QString modifiers;
            for (std::size_t p = 0; p + 1 < parts.size(); ++p)
                modifiers += parts[p].lemma.toLower();
            // The link is the one after which the head starts as its lemma does.
            QString joined;
            // The candidate links are tried in the order "", "s", "en", "e". With form
            // "bedrijfsleiders", modifiers "bedrijf" and lemma "leider", the empty link leaves
            // "sleiders", which does not start with "l". The link "s" leaves "leiders", which
            // does, so the lemma becomes "bedrijfsleider".
            for (const QString& link : {QString(), QStringLiteral("s"), QStringLiteral("en"), QStringLiteral("e")})
                if (joined.isEmpty() && r.form.startsWith(modifiers + link) &&
                    r.form.mid(modifiers.size() + link.size()).startsWith(lemma.front()))
                    joined = modifiers + link + lemma;
            // A compound whose form fits none of the links gives no reading.
            if (joined.isEmpty())
                continue;
            lemma = joined;
        }
        // Personal pronouns share one lemma of the analyser's own: the form is theirs.
        if (lemma == u"prpers")
            lemma = r.form;
        r.lemma = lemma;
        // Readings are told apart by lemma, class and inflection alone. Of two that differ only in
        // other tags, the first one and its tags stay.
        if (std::find_if(out.begin(), out.end(), [&](const WordReading& o) {
                return o.lemma == r.lemma && o.wordClass == r.wordClass && o.inflection == r.inflection;
            }) == out.end())
            out.push_back(std::move(r));
    }
    return out;
}

std::vector<WordReading> analyseWords(const QStringList& words, const std::string& analyser, const std::string& program)
{
    QProcess process;
    process.start(QString::fromStdString(program), {QStringLiteral("-e"), QString::fromStdString(analyser)});
    // The program gets "-e" and the analyser's path. It has 30 seconds to start.
    if (!process.waitForStarted(30000))
        throw std::runtime_error("kan " + program + " niet starten: " + process.errorString().toStdString());
    QStringList sent;
    QByteArray input;
    for (const QString& w : words) {
        // One line a word: a word with a line break or blank would be several.
        if (w.isEmpty() || w.contains(u'\n') || w.contains(u' '))
            continue;
        sent << w;
        input += analyserInput(w).toUtf8() + '\n';
    }
    // Written and read in turn so neither side's pipe fills up.
    QByteArray output;
    // Input goes out in chunks of at most 64 KiB. While each chunk drains, the output read so far
    // is collected.
    for (qsizetype at = 0; at < input.size();) {
        const qint64 n = process.write(input.constData() + at, std::min<qsizetype>(input.size() - at, 1 << 16));
        // After a write error nothing more is sent, and whatever was answered is still read.
        if (n < 0)
            break;
        at += n;
        while (process.bytesToWrite() > 0 && process.waitForBytesWritten(30000))
            output += process.readAllStandardOutput();
        output += process.readAllStandardOutput();
    }
    process.closeWriteChannel();
    // The program may take up to ten minutes after its input is closed.
    if (!process.waitForFinished(600000))
        throw std::runtime_error(program + " kwam niet tot een einde");
    output += process.readAllStandardOutput();
    // A crash or a nonzero exit code throws with the program's standard error as the reason.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(program + " stopte met een fout: " + process.readAllStandardError().trimmed().toStdString());
    const QList<QByteArray> lines = output.split('\n');
    std::vector<WordReading> readings;
    // Only as many lines as words were sent are parsed, so the empty piece after the last line
    // break is ignored. Each reading's form comes from its own line, not from sent.
    for (qsizetype i = 0; i < std::min(lines.size(), sent.size()); ++i)
        for (WordReading& r : parseAnalyses(QString::fromUtf8(lines.at(i))))
            readings.push_back(std::move(r));
    return readings;
}

std::size_t storeWordForms(SqlSession& session, const std::vector<WordReading>& readings)
{
    session.exec(createWordFormTable());
    // The set drops duplicate readings and orders the rows.
    std::set<std::tuple<std::string, std::string, std::string, std::string>> rows;
    for (const WordReading& r : readings)
        if (r.form.size() <= 40 && r.lemma.size() <= 40 && r.wordClass.size() <= 8)
            rows.emplace(r.form.toStdString(), r.lemma.toStdString(), r.wordClass, r.inflection);
    // The delete and the inserts share one transaction, so a failure leaves the earlier rows in
    // place. flush() sends the last partial batch.
    inTransaction(session, [&] {
        session.exec(deleteWordForms());
        SessionInserter insert(session, insertWordFormsHead());
        for (const auto& [form, lemma, wordClass, inflection] : rows)
            insert.add(wordFormRow(form, lemma, wordClass, inflection));
        insert.flush();
    });
    return rows.size();
}

ClueDataSource wordClassHints(const std::vector<WordReading>& readings)
{
    ClueDataSource source;
    source.name = "woordsoorten";
    // Hints are told apart by key, and one reading can fall into several classes, such as a
    // determiner that is both definite and possessive.
    source.number = 5;
    // Each class: its name in a clue, the words of that class, the line shown.
    struct Class {
        QStringList tokens;
        QString line;
        std::set<QString> words;
    };
    std::map<QString, Class> classes;
    // A key always gets the same tokens and line from every call, so overwriting them changes
    // nothing. Only the words pile up.
    auto add = [&](const QString& key, const QStringList& tokens, const QString& line, const QString& word) {
        Class& c = classes[key];
        c.tokens = tokens;
        c.line = line;
        c.words.insert(word);
    };
    for (const WordReading& r : readings) {
        const QString& w = r.form;
        const QStringList& t = r.tags;
        // Possessive, demonstrative and interrogative forms are looked for under each of these
        // three classes.
        const bool pronoun = r.wordClass == "prn" || r.wordClass == "det" || r.wordClass == "rel";
        if (r.wordClass == "pr")
            add(QStringLiteral("pr"), {QStringLiteral("voorzetsel")}, QStringLiteral("voorzetsel"), w);
        if (r.wordClass == "det" && (t.contains(QStringLiteral("def")) || t.contains(QStringLiteral("ind"))))
            add(QStringLiteral("art"), {QStringLiteral("lidwoord")}, QStringLiteral("lidwoord"), w);
        if (pronoun && t.contains(QStringLiteral("pos")))
            add(QStringLiteral("pos"), {QStringLiteral("bezittelijk"), QStringLiteral("voornaamwoord")},
                QStringLiteral("bezittelijk voornaamwoord"), w);
        if (r.wordClass == "prn" && (t.contains(QStringLiteral("subj")) || t.contains(QStringLiteral("obj"))))
            add(QStringLiteral("pers"), {QStringLiteral("persoonlijk"), QStringLiteral("voornaamwoord")},
                QStringLiteral("persoonlijk voornaamwoord"), w);
        if (pronoun && t.contains(QStringLiteral("dem")))
            add(QStringLiteral("dem"), {QStringLiteral("aanwijzend"), QStringLiteral("voornaamwoord")},
                QStringLiteral("aanwijzend voornaamwoord"), w);
        if (pronoun && t.contains(QStringLiteral("itg")))
            add(QStringLiteral("itg"), {QStringLiteral("vragend"), QStringLiteral("voornaamwoord")},
                QStringLiteral("vragend voornaamwoord"), w);
        if (r.wordClass == "rel")
            add(QStringLiteral("rel"), {QStringLiteral("betrekkelijk"), QStringLiteral("voornaamwoord")},
                QStringLiteral("betrekkelijk voornaamwoord"), w);
        if (r.wordClass == "prn" && t.contains(QStringLiteral("ref")))
            add(QStringLiteral("ref"), {QStringLiteral("wederkerend"), QStringLiteral("voornaamwoord")},
                QStringLiteral("wederkerend voornaamwoord"), w);
        if (r.wordClass == "num")
            add(QStringLiteral("num"), {QStringLiteral("telwoord"), QStringLiteral("hoofdtelwoord")}, QStringLiteral("telwoord"),
                w);
        if (t.contains(QStringLiteral("ord")))
            add(QStringLiteral("ord"), {QStringLiteral("telwoord"), QStringLiteral("rangtelwoord")},
                QStringLiteral("rangtelwoord"), w);
        if (r.wordClass == "cnjcoo")
            add(QStringLiteral("cnjcoo"), {QStringLiteral("voegwoord"), QStringLiteral("nevenschikkend")},
                QStringLiteral("nevenschikkend voegwoord"), w);
        // Adverbial conjunctions are counted with the subordinating ones.
        if (r.wordClass == "cnjsub" || r.wordClass == "cnjadv")
            add(QStringLiteral("cnjsub"), {QStringLiteral("voegwoord"), QStringLiteral("onderschikkend")},
                QStringLiteral("onderschikkend voegwoord"), w);
        if (r.wordClass == "ij")
            add(QStringLiteral("ij"), {QStringLiteral("tussenwerpsel"), QStringLiteral("uitroep")},
                QStringLiteral("tussenwerpsel"), w);
        if (r.wordClass == "vaux" || r.wordClass == "vbhaver" || r.wordClass == "vbser" || r.wordClass == "vbmod")
            add(QStringLiteral("aux"), {QStringLiteral("hulpwerkwoord")}, QStringLiteral("hulpwerkwoord"), w);
    }
    // The analyser knows a single interjection; these are the common ones.
    for (const char* w : {"ach", "ai",  "au", "bah", "foei", "hoera", "jee", "jippie", "oei",    "oeps", "tja", "hallo", "hola",
                          "hup", "sst", "hé", "hè",  "nou",  "oh",    "ho",  "ahoi",   "hoezee", "pfff", "brr", "jakkes"})
        add(QStringLiteral("ij"), {QStringLiteral("tussenwerpsel"), QStringLiteral("uitroep")}, QStringLiteral("tussenwerpsel"),
            QString::fromUtf8(w));
    // Lines are numbered from 1 in key order, because the map is sorted. Each hint carries the
    // number of its class's line. A class whose words all fail isAnswerWord still gets its line.
    unsigned line = 0;
    for (const auto& [key, c] : classes) {
        source.lines.push_back({++line, c.line, "nld"});
        for (const QString& w : c.words) {
            if (!isAnswerWord(w))
                continue;
            // Every token of the class points at every answer word of it, all with the same weight
            // 8.
            for (const QString& token : c.tokens)
                source.hints.push_back({token, w, ClueHintKind::WordClass, 8, line});
        }
    }
    source.hints = strongestHints(std::move(source.hints));
    return source;
}

} // namespace kv::setup
