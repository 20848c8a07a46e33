// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/clueanalysis.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/dutchverbs.h"
#include "engine/meaningterms.h"

namespace kv {

namespace {

bool isVowel(QChar c)
{
    return QStringLiteral("aeiouy").contains(c);
}

bool isConsonant(QChar c)
{
    return c.isLetter() && !isVowel(c);
}

// The singular or stem for a form that lost its ending: "bom" -> "boom"
// (an open syllable had a long vowel), "huiz" -> "huis", "ball" -> "bal".
QStringList stemForms(const QString& stem)
{
    QStringList out;
    if (stem.size() < 2)
        return out;
    QString s = stem;
    const QChar last = s.back();
    // A doubled consonant closed a short vowel: "ballen" -> "bal".
    if (s.size() >= 3 && isConsonant(last) && s.at(s.size() - 2) == last) {
        out << s.chopped(1);
        return out;
    }
    // z and v were s and f at the end: "huizen" -> "huis", "duiven" -> "duif".
    if (last == u'z')
        s.back() = u's';
    else if (last == u'v')
        s.back() = u'f';
    // A single vowel before the last consonant was long: "bomen" -> "boom".
    if (s.size() >= 3 && isConsonant(s.back()) && isVowel(s.at(s.size() - 2)) && !isVowel(s.at(s.size() - 3)) &&
        s.at(s.size() - 2) != u'i' && !(s.at(s.size() - 2) == u'e' && s.size() >= 4 && s.at(s.size() - 3) == u'i')) {
        out << s.left(s.size() - 1) + s.at(s.size() - 2) + s.back();
    }
    out << s;
    if (s != stem)
        out << stem;
    return out;
}

// Small words of clues that the meaning search leaves aside too, beyond its own.
const QSet<QString>& clueSmallWords()
{
    static const QSet<QString> words{QStringLiteral("der"), QStringLiteral("des"),  QStringLiteral("ter"),
                                     QStringLiteral("ten"), QStringLiteral("zo"),   QStringLiteral("wat"),
                                     QStringLiteral("hun"), QStringLiteral("haar"), QStringLiteral("je")};
    return words;
}

// What lies between a text's words.
const QRegularExpression& nonLetters()
{
    static const QRegularExpression between(QStringLiteral("[^\\p{L}\\p{M}]+"), QRegularExpression::UseUnicodePropertiesOption);
    return between;
}

// Heads that say "a kind of" what the modifier names: "graansoort" is a grain.
const QSet<QString>& kindHeads()
{
    static const QSet<QString> heads{QStringLiteral("soort"), QStringLiteral("type"), QStringLiteral("ras"),
                                     QStringLiteral("sort")};
    return heads;
}

void addForm(std::vector<ClueForm>& forms, const QString& text, int weight, bool lemma = false,
             VerbForm verbForm = VerbForm::None)
{
    if (text.size() < 2)
        return;
    for (ClueForm& f : forms)
        if (f.text == text) {
            f.weight = std::max(f.weight, weight);
            return;
        }
    forms.push_back({text, weight, lemma, verbForm});
}

// A verb form that says which form the answer takes: a past, a participle,
// a present; an infinitive or a bare stem says nothing of the kind.
bool tellsForm(VerbForm form)
{
    return form == VerbForm::Present || form == VerbForm::PastSingular || form == VerbForm::PastPlural ||
        form == VerbForm::Participle;
}

// A present that is the verb's bare stem ("wacht") says no form: most such
// words are nouns ("krant", "voet", "bericht").
bool bareStem(const QString& word, const VerbReading& r)
{
    if (r.form != VerbForm::Present)
        return false;
    const std::vector<VerbForms> forms = conjugations(r.infinitive);
    return std::any_of(forms.begin(), forms.end(), [&](const VerbForms& v) { return v.stem == word; });
}

// Guessed lemmas looked up per clue word: the likeliest few.
constexpr qsizetype LemmaForms = 3;

// A compound's heads looked up, the longest first.
constexpr int MaxHeads = 3;

} // namespace

QStringList lemmaGuesses(const QString& input)
{
    const QString w = input.toLower();
    QStringList out;
    auto add = [&](const QStringList& forms) {
        for (const QString& f : forms)
            if (f.size() >= 2 && f != w && !out.contains(f))
                out << f;
    };
    const qsizetype n = w.size();
    if (n < 3)
        return out;
    // Diminutives: "huisje", "boompje", "katje", "balletje".
    for (const QString& ending : {QStringLiteral("etjes"), QStringLiteral("etje"), QStringLiteral("tjes"), QStringLiteral("tje"),
                                  QStringLiteral("pjes"), QStringLiteral("pje"), QStringLiteral("jes"), QStringLiteral("je")}) {
        if (w.endsWith(ending) && n - ending.size() >= 2) {
            const QString stem = w.chopped(ending.size());
            add(ending.startsWith(u'e') ? stemForms(stem) : QStringList{stem});
            break;
        }
    }
    // A verb's pasts and participles: "liep" -> "lopen", "snelde" -> "snellen", "genuttigd" -> "nuttigen".
    const std::vector<VerbReading> verbs = verbReadings(w);
    for (const VerbReading& r : verbs)
        if (tellsForm(r.form) && r.form != VerbForm::Present)
            add({r.infinitive});
    // A present participle used as an adjective: "zwemmend", "lopende".
    if (w.endsWith(QLatin1String("ende")) && n >= 7)
        add({w.chopped(2)});
    else if (w.endsWith(QLatin1String("end")) && n >= 6)
        add({w.chopped(1)});
    // Plurals and infinitives in -en, "knieën" with its diaeresis.
    if (w.endsWith(QStringLiteral(u"ën")) && n >= 4)
        add({w.chopped(2)});
    if (w.endsWith(QLatin1String("en")) && n >= 5)
        add(stemForms(w.chopped(2)));
    // A past's stem may be an adjective's: "snelde" -> "snel".
    if ((w.endsWith(QLatin1String("de")) || w.endsWith(QLatin1String("te"))) && n >= 5)
        add(stemForms(w.chopped(2)));
    // Plurals in -s ("vogels", "dokters"), an adjective's -s ("duits" is the
    // word itself).
    if (w.endsWith(u's') && !w.endsWith(QLatin1String("ss")) && n >= 4 && !isVowel(w.at(n - 2)) == false)
        add({w.chopped(1)});
    if (w.endsWith(u's') && n >= 5 && (w.at(n - 2) == u'l' || w.at(n - 2) == u'r' || w.at(n - 2) == u'n' || w.at(n - 2) == u'm'))
        add({w.chopped(1)});
    // Inflected adjectives and comparatives: "duitse", "rode", "vlugger", "groter".
    if (w.endsWith(u'e') && n >= 4)
        add(stemForms(w.chopped(1)));
    if (w.endsWith(QLatin1String("er")) && n >= 5)
        add(stemForms(w.chopped(2)));
    if (w.endsWith(QLatin1String("st")) && n >= 6)
        add(stemForms(w.chopped(2)));
    // A present or a bare stem: "loopt" -> "lopen", "spijt" -> "spijten".
    for (const VerbReading& r : verbs)
        if (r.form == VerbForm::Present || (r.form == VerbForm::Stem && n >= 4))
            add({r.infinitive});
    return out;
}

Ending endingOf(const QString& word)
{
    const QString w = word.toLower();
    if (w.size() < 4)
        return Ending::None;
    for (const char* e : {"tjes", "pjes", "jes", "tje", "pje", "je"})
        if (w.endsWith(QLatin1String(e)))
            return Ending::Diminutive;
    if (w.endsWith(QLatin1String("en")) || (w.endsWith(u's') && !w.endsWith(QLatin1String("ss"))))
        return Ending::Plural;
    if (w.endsWith(QLatin1String("er")))
        return Ending::Comparative;
    if (w.endsWith(u'e'))
        return Ending::FinalE;
    return Ending::None;
}

QString placeStem(const QString& adjective)
{
    QString w = adjective.toLower();
    if (w.endsWith(u'e'))
        w.chop(1);
    if (!w.endsWith(u's') && !w.endsWith(QLatin1String("isch")))
        return {};
    for (const QString& ending : {QStringLiteral("isch"), QStringLiteral("aans"), QStringLiteral("ees"), QStringLiteral("s")}) {
        if (w.endsWith(ending)) {
            const QString stem = w.chopped(ending.size());
            return stem.size() >= 4 ? stem : QString();
        }
    }
    return {};
}

QStringList compoundParts(const QString& word)
{
    const QString w = word.toLower();
    QStringList parts;
    for (qsizetype i = 3; i + 3 <= w.size(); ++i) {
        const QString modifier = w.left(i);
        parts << w.mid(i) << modifier;
        if (modifier.endsWith(u's') && modifier.size() > 3)
            parts << modifier.chopped(1);
        if (modifier.endsWith(QLatin1String("en")) && modifier.size() > 4)
            parts << modifier.chopped(2);
    }
    parts.removeDuplicates();
    return parts;
}

std::vector<CompoundSplit> compoundSplits(const QString& word, const std::function<bool(const QString&)>& isWord)
{
    const QString w = word.toLower();
    std::vector<CompoundSplit> splits;
    std::function<bool(const QString&, int)> known = [&](const QString& part, int depth) {
        if (isWord(part))
            return true;
        if (part.endsWith(u's') && part.size() > 3 && isWord(part.chopped(1)))
            return true;
        if (part.endsWith(QLatin1String("en")) && part.size() > 4 && isWord(part.chopped(2)))
            return true;
        // The modifier may be a compound itself: "zoetwater" in "zoetwatervis".
        if (depth == 0)
            for (qsizetype i = 3; i + 3 <= part.size(); ++i)
                if (isWord(part.mid(i)) && known(part.left(i), 1))
                    return true;
        return false;
    };
    // Endings that make a word of a word ("gereedschap", "vrijheid") are
    // no heads, even where they are words of their own; nor are the small
    // words every text has.
    static const QSet<QString> suffixes{QStringLiteral("schap"), QStringLiteral("schappen"), QStringLiteral("heid"),
                                        QStringLiteral("heden"), QStringLiteral("dom"),      QStringLiteral("baar"),
                                        QStringLiteral("loos"),  QStringLiteral("zaam"),     QStringLiteral("achtig")};
    // Nor is a verb's prefix a modifier: "vertelde" is no kind of "telde".
    static const QSet<QString> prefixes{QStringLiteral("ver"), QStringLiteral("ont"), QStringLiteral("her"),
                                        QStringLiteral("mis")};
    for (qsizetype i = 3; i + 3 <= w.size(); ++i) {
        const QString head = w.mid(i);
        if (prefixes.contains(w.left(i)))
            continue;
        // A head may be a word that texts use so often that it is no search
        // word ("koopwaar"), not one that only joins words.
        static const QSet<QString> joining{QStringLiteral("door"),   QStringLiteral("naar"), QStringLiteral("voor"),
                                           QStringLiteral("zijn"),   QStringLiteral("iets"), QStringLiteral("wordt"),
                                           QStringLiteral("worden"), QStringLiteral("zich"), QStringLiteral("iemand")};
        if (suffixes.contains(head) || clueSmallWords().contains(head) || joining.contains(head) ||
            (searchTokens(head).isEmpty() && head.size() < 4))
            continue;
        if (isWord(head) && known(w.left(i), 0))
            splits.push_back({w.left(i), head});
    }
    return splits;
}

namespace {

// "godin" -> "god", "leeuwin" -> "leeuw", "vriendin" -> "vriend": a guess
// for isWord to judge; empty when the word cannot be one.
QString masculine(const QString& word)
{
    if (word.size() < 5 || !word.endsWith(QLatin1String("in")) || !isConsonant(word.at(word.size() - 3)))
        return {};
    return word.chopped(2);
}

// An inflected head by its lemma: "loofbomen" is a kind of "boom".
QString headLemma(const QString& head, const std::function<bool(const QString&)>& isWord)
{
    for (const QString& l : lemmaGuesses(head))
        if (l.size() < head.size() && l.size() >= 3 && isWord(l))
            return l;
    return head;
}

} // namespace

QStringList wordsToJudge(const QString& token)
{
    QStringList words;
    for (const QString& part : compoundParts(token))
        words << part << lemmaGuesses(part);
    for (const QString& lemma : lemmaGuesses(token))
        words << lemma << compoundParts(lemma);
    if (const QString m = masculine(token.toLower()); !m.isEmpty())
        words << m;
    words.removeDuplicates();
    return words;
}

QStringList meaningWordParts(const QString& token, const std::function<bool(const QString&)>& isWord)
{
    QStringList parts;
    QString whole = token.toLower();
    if (!isWord(whole))
        for (const QString& lemma : lemmaGuesses(whole))
            if (lemma.size() >= 3 && isWord(lemma)) {
                parts << lemma;
                whole = lemma;
                break;
            }
    const std::vector<CompoundSplit> splits = compoundSplits(whole, isWord);
    if (!splits.empty() && kindHeads().contains(splits.front().head)) {
        // "edelsteensoort" is a kind of edelsteen, and so of steen.
        const QString kind = splits.front().modifier;
        parts << kind;
        const std::vector<CompoundSplit> inner = compoundSplits(kind, isWord);
        if (!inner.empty() && inner.front().head.size() >= 4)
            parts << inner.front().head;
    } else if (!splits.empty() && splits.front().head.size() >= 4) {
        parts << splits.front().head;
    }
    parts.removeAll(token.toLower());
    parts.removeDuplicates();
    return parts;
}

QStringList writtenAsNames(const QString& text)
{
    QStringList names;
    const QStringList words = foldLigatures(text).split(nonLetters(), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < words.size(); ++i)
        if (words.at(i).front().isUpper())
            names << words.at(i).toLower();
    names.removeDuplicates();
    return names;
}

ClueAnalysis analyseClue(const QString& clue, const std::function<bool(const QString&)>& isTableWord,
                         const std::function<bool(const QString&)>& isName, const WordAnalyses& analyses)
{
    const QStringList names = writtenAsNames(clue);
    static const QRegularExpression note(QStringLiteral("\\(([^)]*)\\)"));
    static const QRegularExpression abbreviationNote(QStringLiteral("^\\s*(afk|afkorting)\\.?\\s*$"),
                                                     QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bareAbbreviationNote(QStringLiteral("(^|\\s)afk\\.?(?=\\s|$)"),
                                                         QRegularExpression::CaseInsensitiveOption);
    ClueAnalysis analysis;
    QString text = foldLigatures(clue).toLower();
    // Notes in brackets are not words of the meaning: "(afk.)", "(mv.)".
    for (auto it = note.globalMatch(text); it.hasNext();)
        if (abbreviationNote.match(it.next().captured(1)).hasMatch())
            analysis.abbreviation = true;
    text.remove(note);
    if (bareAbbreviationNote.match(text).hasMatch()) {
        analysis.abbreviation = true;
        text.remove(bareAbbreviationNote);
    }
    analysis.spelledOut = text.split(nonLetters(), Qt::SkipEmptyParts);
    analysis.gap = gapParts(text);
    analysis.grammar = grammarAsked(text);

    QStringList words = searchTokens(text);
    words.removeIf([](const QString& w) { return clueSmallWords().contains(w); });
    // "kleine hond" asks for the dog's diminutive: HONDJE.
    for (qsizetype i = 0; i + 1 < words.size(); ++i)
        if (words.at(i) == u"klein" || words.at(i) == u"kleine") {
            const QString noun = words.at(i + 1);
            const QStringList guesses = lemmaGuesses(noun);
            const auto known = std::find_if(guesses.begin(), guesses.end(), isTableWord);
            analysis.diminutives << noun;
            // A plural asks for its singular's ("kleine bomen": boompjes); a
            // word that only ends like one ("huis") finds nothing by the guess.
            if (endingOf(noun) == Ending::Plural && known != guesses.end())
                analysis.diminutives << *known;
        }
    for (const QString& word : words) {
        ClueTerm term{word, {}};
        addForm(term.forms, word, 3);
        // What the analyser read the word as: its lemmas are words, and sure.
        const std::vector<WordAnalysis> readings = analyses ? analyses(word) : std::vector<WordAnalysis>{};
        QStringList analysed;
        for (const WordAnalysis& r : readings)
            if (r.lemma != word && r.lemma.size() >= 2 && !analysed.contains(r.lemma))
                analysed << r.lemma;
        const auto isWord = [&](const QString& w) { return analysed.contains(w) || isTableWord(w); };
        // Guesses the word table knows, or compounds whose head alone was
        // inflected ("loofbomen": loof + boom); the likeliest guess when it
        // knows none. Where the analyser knows the word, its lemmas instead.
        const QStringList guesses = readings.empty() ? lemmaGuesses(word) : analysed;
        QStringList ownModifiers;
        for (const CompoundSplit& s : compoundSplits(word, isWord))
            ownModifiers << s.modifier;
        QStringList lemmas;
        for (const QString& l : guesses) {
            bool known = isWord(l);
            for (const CompoundSplit& s : known ? std::vector<CompoundSplit>{} : compoundSplits(l, isWord))
                known = known || ownModifiers.contains(s.modifier);
            if (known)
                lemmas << l;
        }
        // A feminine noun names its kind through the masculine.
        if (const QString m = masculine(word); !m.isEmpty() && isWord(m))
            addForm(term.forms, m, 2);
        const bool name = names.contains(word) || (isName && isName(word));
        const QStringList splittable = name ? QStringList() : QStringList{word} + lemmas.mid(0, 2);
        if (lemmas.isEmpty() && !guesses.isEmpty())
            lemmas << guesses.front();
        std::vector<VerbReading> verbs = verbReadings(word);
        // The analyser's verb readings where the rules have none ("liep" is in both).
        for (const WordAnalysis& r : readings) {
            const bool verb = r.wordClass.startsWith(u'v');
            const VerbForm form = !verb   ? VerbForm::None
                : r.inflection == u"past" ? (word.endsWith(QLatin1String("en")) ? VerbForm::PastPlural : VerbForm::PastSingular)
                : r.inflection == u"pp"   ? VerbForm::Participle
                : r.inflection == u"pres" ? VerbForm::Present
                                          : VerbForm::None;
            if (form != VerbForm::None &&
                std::none_of(verbs.begin(), verbs.end(), [&](const VerbReading& v) { return v.infinitive == r.lemma; }))
                verbs.push_back({r.lemma, form});
        }
        for (const QString& l : lemmas.mid(0, LemmaForms)) {
            // The clue word is a form of this verb: the answer is wanted in that form.
            // Only a verb the word table holds: "verwaand" is no form of "verwanen".
            const auto verb = std::find_if(verbs.begin(), verbs.end(), [&](const VerbReading& r) {
                return r.infinitive == l && tellsForm(r.form) && isWord(r.infinitive) && !bareStem(word, r);
            });
            // An auxiliary beside other words says the tense only ("had
            // spijt", "was bang"): what "hebben" means says nothing.
            const bool tenseOnly = verb != verbs.end() && words.size() > 1 && isAuxiliary(l);
            addForm(term.forms, l, tenseOnly ? 0 : 2, true, verb == verbs.end() ? VerbForm::None : verb->form);
        }
        for (const QString& whole : splittable) {
            const std::vector<CompoundSplit> splits = compoundSplits(whole, isWord);
            if (splits.empty())
                continue;
            // Every split point, the longest head first: a "zoetwatervis" is a
            // "watervis" if there is one, and a "vis" all the same.
            int heads = 0;
            for (const CompoundSplit& s : splits) {
                if (kindHeads().contains(s.head)) {
                    addForm(term.forms, s.modifier.endsWith(u's') && !isWord(s.modifier) ? s.modifier.chopped(1) : s.modifier, 3);
                    break;
                }
                addForm(term.forms, headLemma(s.head, isWord), 2);
                if (++heads == MaxHeads)
                    break;
            }
            break;
        }
        if (const QString stem = placeStem(word); !stem.isEmpty())
            addForm(term.forms, stem + u'*', 1);
        // An adjective before the word it qualifies says less of what the answer is.
        const bool adjective = !readings.empty() &&
            std::all_of(readings.begin(), readings.end(), [](const WordAnalysis& r) { return r.wordClass == u"adj"; });
        if (&word != &words.back() && (adjective || !placeStem(word).isEmpty()) && analysis.terms.size() < 32)
            analysis.qualifiers |= 1u << analysis.terms.size();
        analysis.terms.push_back(std::move(term));
    }
    return analysis;
}

GrammarAsk grammarAsked(const QString& clue)
{
    // The names a clue gives a form by, written out or cut short.
    static const std::vector<std::pair<QRegularExpression, Grammar>> names = [] {
        const auto re = [](const char* name) {
            return QRegularExpression(QStringLiteral("^\\s*(?:de\\s+|het\\s+)?") + QString::fromUtf8(name) +
                                          QStringLiteral("\\s+van\\s+(\\p{L}+)\\s*$"),
                                      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        };
        return std::vector<std::pair<QRegularExpression, Grammar>>{
            {re("(?:meervoud|mv\\.?)"), Grammar::Plural},
            {re("(?:enkelvoud|ev\\.?)"), Grammar::Singular},
            {re("(?:verleden\\s+tijd|verl\\.?\\s*t(?:ijd|\\.)?|o\\.?\\s*v\\.?\\s*t\\.?)"), Grammar::Past},
            {re("(?:voltooid\\s+deelwoord|volt\\.?\\s*deelw\\.?|v\\.?\\s*d\\.?|deelwoord)"), Grammar::Participle},
            {re("(?:tegenwoordig\\s+deelwoord|teg\\.?\\s*deelw\\.?)"), Grammar::PresentParticiple},
            {re("(?:verkleinwoord|verkleinvorm|verkl\\.?)"), Grammar::Diminutive},
            {re("(?:vergrotende\\s+trap|vergr\\.?\\s*trap)"), Grammar::Comparative},
            {re("(?:overtreffende\\s+trap|overtr\\.?\\s*trap)"), Grammar::Superlative},
            {re("(?:vrouwelijke\\s+vorm|vrouwelijk)"), Grammar::Feminine},
        };
    }();
    const QString text = foldLigatures(clue);
    for (const auto& [re, form] : names)
        if (const QRegularExpressionMatch m = re.match(text); m.hasMatch())
            return {form, m.captured(1).toLower()};
    return {};
}

QStringList gapParts(const QString& clue)
{
    static const QRegularExpression marker(QStringLiteral("\\s*(…|\\.{2,}|_{2,})\\s*"));
    const QString text = foldLigatures(clue).toLower();
    const QRegularExpressionMatch m = marker.match(text);
    if (!m.hasMatch())
        return {};
    const QString before = text.left(m.capturedStart()).simplified();
    const QString after = text.mid(m.capturedEnd()).simplified();
    if (before.isEmpty() && after.isEmpty())
        return {};
    return {before, after};
}

QString gapFiller(const QStringList& gap, const QString& text)
{
    if (gap.size() != 2)
        return {};
    auto words = [](const QString& part) {
        QStringList out;
        for (const QString& w : part.split(nonLetters(), Qt::SkipEmptyParts))
            out << QRegularExpression::escape(w);
        return out.join(QStringLiteral("[^\\p{L}]+"));
    };
    QString pattern = QStringLiteral("(?<![\\p{L}])");
    if (!gap.front().isEmpty())
        pattern += words(gap.front()) + QStringLiteral("[^\\p{L}]+");
    pattern += QStringLiteral("(\\p{L}+)");
    if (!gap.back().isEmpty())
        pattern += QStringLiteral("[^\\p{L}]+") + words(gap.back());
    pattern += QStringLiteral("(?![\\p{L}])");
    const QRegularExpression re(pattern,
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = re.match(foldLigatures(text));
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

int abbreviationFit(const QString& abbreviation, const QStringList& words)
{
    const QString a = abbreviation.toLower();
    QString joined;
    // What a letter in that place says: a word's first letter most, its last
    // one ("nr" for nummer, "dr" for doctor) some, one inside nothing.
    std::vector<int> worth;
    for (const QString& w : words) {
        for (qsizetype i = 0; i < w.size(); ++i)
            worth.push_back(i == 0 ? 2 : i + 1 == w.size() ? 1 : 0);
        joined += w.toLower();
    }
    if (a.size() < 2 || joined.isEmpty() || a.front() != joined.front())
        return 0;
    // best[i][j]: the most worth placing a[i..] in order within joined[j..]; -1: impossible.
    const auto n = static_cast<std::size_t>(a.size()), m = static_cast<std::size_t>(joined.size());
    std::vector<std::vector<int>> best(n + 1, std::vector<int>(m + 1, -1));
    for (std::size_t j = 0; j <= m; ++j)
        best[n][j] = 0;
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;) {
            int b = best[i][j + 1];
            if (a.at(static_cast<qsizetype>(i)) == joined.at(static_cast<qsizetype>(j)) && best[i + 1][j + 1] >= 0)
                b = std::max(b, best[i + 1][j + 1] + worth[j]);
            best[i][j] = b;
        }
    // The first letter is the first word's.
    if (best[1][1] < 0)
        return 0;
    return 1 + worth[0] + best[1][1];
}

} // namespace kv
