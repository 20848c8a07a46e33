// SPDX-License-Identifier: GPL-3.0-or-later
// How the clue search reads a clue and the words it compares, on tables of
// cases: lemmas of inflected forms, compound splits, place adjectives,
// abbreviations, endings, the pattern match and inflected answers. No server.
#include <QtTest>

#include <algorithm>
#include <map>
#include <set>

#include "engine/clueanalysis.h"
#include "engine/cluematcher.h"

using namespace kv;

// Needed for VerbForm data columns and QFETCH in verbFormsOfClueWords.
Q_DECLARE_METATYPE(kv::VerbForm)

namespace {

// A small word list standing in for the word table.
bool isWord(const QString& w)
{
    // The cases depend on what is missing from this list as much as what is in it: "kranten" is
    // listed but "krant" is not, "verwanen" is absent, and "edelsteen" is added only by the
    // compounds lambda.
    static const std::set<QString> words{"loof",  "boom",  "bomen",   "zoet",  "water",  "vis",   "edel",    "metaal", "half",
                                         "steen", "graan", "soort",   "huis",  "dier",   "nacht", "vogel",   "zee",    "weide",
                                         "god",   "gaan",  "snellen", "roven", "hebben", "zijn",  "kranten", "rus",    "land",
                                         "hoofd", "stad",  "zeevis",  "zout",  "koop",   "waar",  "lopen",   "zwemmen"};
    // set::count is 0 or 1, so this is a membership test.
    return words.count(w) > 0;
}

// The form texts in their order, used both for contains checks and for the failure text.
QStringList formsOf(const ClueTerm& term)
{
    QStringList out;
    for (const ClueForm& f : term.forms)
        out << f.text;
    return out;
}

} // namespace

class TestClueAnalysis : public QObject {
    Q_OBJECT
private slots:
    void lemmas_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("lemma");
        // A lemma row only requires its lemma to be among the guesses. "snelde" appears twice, so
        // both "snel" and "snellen" must be guessed.
        QTest::newRow("plural, long vowel") << "bomen"
                                            << "boom";
        QTest::newRow("plural, compound") << "loofbomen"
                                          << "loofboom";
        QTest::newRow("plural -en") << "kranten"
                                    << "krant";
        QTest::newRow("plural, z for s") << "huizen"
                                         << "huis";
        QTest::newRow("plural, v for f") << "duiven"
                                         << "duif";
        QTest::newRow("plural, doubled consonant") << "ballen"
                                                   << "bal";
        QTest::newRow("plural -s") << "vogels"
                                   << "vogel";
        QTest::newRow("present participle") << "zwemmend"
                                            << "zwemmen";
        QTest::newRow("present participle, inflected") << "lopende"
                                                       << "lopen";
        QTest::newRow("plural -s after r") << "dokters"
                                           << "dokter";
        QTest::newRow("adjective -e") << "duitse"
                                      << "duits";
        QTest::newRow("adjective, long vowel") << "rode"
                                               << "rood";
        QTest::newRow("past tense -de") << "snelde"
                                        << "snel";
        QTest::newRow("past tense, infinitive") << "snelde"
                                                << "snellen";
        QTest::newRow("past tense -te") << "wachtte"
                                        << "wachten";
        QTest::newRow("diminutive") << "huisje"
                                    << "huis";
        QTest::newRow("diminutive -pje") << "boompje"
                                         << "boom";
        QTest::newRow("comparative") << "vlugger"
                                     << "vlug";
        QTest::newRow("comparative, long vowel") << "groter"
                                                 << "groot";
        QTest::newRow("verb stem") << "spijt"
                                   << "spijten";
        QTest::newRow("strong past") << "liep"
                                     << "lopen";
        QTest::newRow("irregular past") << "zei"
                                        << "zeggen";
        QTest::newRow("past behind a prefix") << "vertelde"
                                              << "vertellen";
        QTest::newRow("participle") << "genuttigd"
                                    << "nuttigen";
        QTest::newRow("strong participle") << "gestolen"
                                           << "stelen";
        QTest::newRow("present") << "loopt"
                                 << "lopen";
        QTest::newRow("diaeresis") << "knieën"
                                   << "knie";
    }
    // The expected lemma must be among the guesses, and the word itself is never one of them.
    void lemmas()
    {
        QFETCH(QString, word);
        QFETCH(QString, lemma);
        const QStringList guesses = lemmaGuesses(word);
        QVERIFY2(guesses.contains(lemma), qPrintable(guesses.join(u' ')));
        QVERIFY(!guesses.contains(word));
    }

    void shortWordsHaveNoLemmas()
    {
        // Two-letter words give no guesses at all.
        QVERIFY(lemmaGuesses(QStringLiteral("ei")).isEmpty());
        QVERIFY(lemmaGuesses(QStringLiteral("os")).isEmpty());
    }

    void placeStems_data()
    {
        QTest::addColumn<QString>("adjective");
        QTest::addColumn<QString>("stem");
        QTest::newRow("-s") << "grieks"
                            << "griek";
        QTest::newRow("-se") << "griekse"
                             << "griek";
        QTest::newRow("-aans") << "italiaans"
                               << "itali";
        QTest::newRow("-isch") << "belgische"
                               << "belg";
        QTest::newRow("-ees") << "chinees"
                              << "chin";
        // "spaans" ends in -aans but leaves too short a stem, and "rivier" has no -s; both give an
        // empty stem.
        QTest::newRow("stem too short") << "spaans"
                                        << "";
        QTest::newRow("no -s") << "rivier"
                               << "";
    }
    void placeStems()
    {
        QFETCH(QString, adjective);
        QFETCH(QString, stem);
        QCOMPARE(placeStem(adjective), stem);
    }

    void compounds_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("modifier");
        QTest::addColumn<QString>("head");
        QTest::newRow("two words") << "loofboom"
                                   << "loof"
                                   << "boom";
        // The modifier may itself be a compound: "zoetwater" is not in the list, but "zoet" and
        // "water" are.
        QTest::newRow("modifier a compound itself") << "zoetwatervis"
                                                    << "zoetwater"
                                                    << "vis";
        // Of the splits half+edelsteen and halfedel+steen, the one with the longer head comes
        // first.
        QTest::newRow("longest head first") << "halfedelsteen"
                                            << "half"
                                            << "edelsteen";
        QTest::newRow("linking s") << "graansoort"
                                   << "graan"
                                   << "soort";
        QTest::newRow("not a compound") << "vogel"
                                        << ""
                                        << "";
        // "boom" is a word, but "xyz" is not, so no split is made.
        QTest::newRow("unknown modifier") << "xyzboom"
                                          << ""
                                          << "";
    }
    void compounds()
    {
        QFETCH(QString, word);
        QFETCH(QString, modifier);
        QFETCH(QString, head);
        // "edelsteen" is a word here only through its parts.
        auto known = [](const QString& w) { return isWord(w) || w == u"edelsteen"; };
        // Only the first split is checked; an empty expected head means there must be no split at
        // all.
        const std::vector<CompoundSplit> splits = compoundSplits(word, known);
        if (head.isEmpty()) {
            QVERIFY(splits.empty());
            return;
        }
        QVERIFY(!splits.empty());
        QCOMPARE(splits.front().modifier, modifier);
        QCOMPARE(splits.front().head, head);
        // compoundParts takes no word predicate, yet it must still list the head.
        QVERIFY(compoundParts(word).contains(head));
    }

    void clues_data()
    {
        QTest::addColumn<QString>("clue");
        QTest::addColumn<bool>("abbreviation");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("someForms"); // of the first word
        // The "(afk.)" note marks an abbreviation and is not a term; "en" and "zo" are dropped as
        // small words, leaving only "voort".
        QTest::newRow("note (afk.)") << "en zo voort (afk.)" << true << QStringList{"voort"} << QStringList{"voort"};
        QTest::newRow("bare note afk.") << "doctor afk." << true << QStringList{"doctor"} << QStringList{"doctor"};
        QTest::newRow("small words of old Dutch")
            << "koning der dieren" << false << QStringList{"koning", "dieren"} << QStringList{"koning"};
        // A compound's forms keep the whole word and add its head.
        QTest::newRow("compound: its head") << "loofboom" << false << QStringList{"loofboom"} << QStringList{"loofboom", "boom"};
        // With a head that names a kind ("soort"), the modifier "graan" is the meaningful form.
        QTest::newRow("compound of a kind: the modifier")
            << "graansoort" << false << QStringList{"graansoort"} << QStringList{"graan"};
        QTest::newRow("inflected compound") << "loofbomen" << false << QStringList{"loofbomen"}
                                            << QStringList{"loofboom", "boom"};
        // Terms are lower-cased; the place adjective adds its stem as a wildcard form "griek*".
        QTest::newRow("place adjective") << "Griekse god" << false << QStringList{"griekse", "god"}
                                         << QStringList{"grieks", "griek*"};
        QTest::newRow("feminine: the masculine") << "godin" << false << QStringList{"godin"} << QStringList{"god"};
        // Notes other than the abbreviation mark are dropped and do not become terms.
        QTest::newRow("other notes are not words") << "dieren (mv.)" << false << QStringList{"dieren"} << QStringList{"dier"};
        // Both split points of "zoutzeevis" are used: after "zout" giving "zeevis", and after
        // "zoutzee" giving "vis".
        QTest::newRow("compound: every split point")
            << "zoutzeevis" << false << QStringList{"zoutzeevis"} << QStringList{"zeevis", "vis"};
        QTest::newRow("compound: a head that texts use often")
            << "koopwaar" << false << QStringList{"koopwaar"} << QStringList{"waar"};
    }
    void clues()
    {
        QFETCH(QString, clue);
        QFETCH(bool, abbreviation);
        QFETCH(QStringList, words);
        QFETCH(QStringList, someForms);
        const ClueAnalysis a = analyseClue(clue, isWord);
        QCOMPARE(a.abbreviation, abbreviation);
        QStringList got;
        for (const ClueTerm& t : a.terms)
            got << t.word;
        QCOMPARE(got, words);
        const QStringList forms = formsOf(a.terms.front());
        for (const QString& f : someForms)
            QVERIFY2(forms.contains(f), qPrintable(f + " not in " + forms.join(u' ')));
        // Only the first term is checked, and its first form must be the typed word with weight 3.
        QCOMPARE(a.terms.front().forms.front().weight, 3); // the word as typed counts most
    }

    // A clue word in a verb form is looked up under its infinitive, marked
    // with the form the answer is wanted in; a plural is no verb form.
    void verbFormsOfClueWords_data()
    {
        QTest::addColumn<QString>("clue");
        QTest::addColumn<QString>("infinitive");
        QTest::addColumn<VerbForm>("form");
        // The form for the infinitive is found by its text. It must be flagged as a lemma, carry
        // weight 2 and name the wanted verb form.
        QTest::newRow("strong past") << "ging te voet"
                                     << "gaan" << VerbForm::PastSingular;
        QTest::newRow("regular past") << "snelde"
                                      << "snellen" << VerbForm::PastSingular;
        QTest::newRow("participle") << "geroofd"
                                    << "roven" << VerbForm::Participle;
        QTest::newRow("present") << "gaat te voet"
                                 << "gaan" << VerbForm::Present;
        QTest::newRow("plural") << "bomen"
                                << "boom" << VerbForm::None;
        // "kranten" is in the list, so "krant" is guessed toward it, but a bare stem is not marked
        // as a present verb form.
        QTest::newRow("a present that is a bare stem") << "krant"
                                                       << "kranten" << VerbForm::None;
        // "verwanen" is not in the list, so the guess stays a lemma without a verb form.
        QTest::newRow("no verb the word table holds") << "verwaand"
                                                      << "verwanen" << VerbForm::None;
    }
    void verbFormsOfClueWords()
    {
        QFETCH(QString, clue);
        QFETCH(QString, infinitive);
        QFETCH(VerbForm, form);
        const ClueAnalysis a = analyseClue(clue, isWord);
        const std::vector<ClueForm>& forms = a.terms.front().forms;
        const auto f = std::find_if(forms.begin(), forms.end(), [&](const ClueForm& x) { return x.text == infinitive; });
        QVERIFY2(f != forms.end(), qPrintable(formsOf(a.terms.front()).join(u' ')));
        QCOMPARE(f->verbForm, form);
        QVERIFY(f->lemma);
        QCOMPARE(f->weight, 2);
    }

    // Beside other words an auxiliary only says the answer's form: it is
    // not looked up; alone it is a clue word like any other.
    void auxiliaries_data()
    {
        QTest::addColumn<QString>("clue");
        QTest::addColumn<int>("weight");
        // An auxiliary beside another word gets weight 0; on its own it keeps weight 2. Either
        // way, its verb form is PastSingular.
        QTest::newRow("beside a noun") << "had spijt" << 0;
        QTest::newRow("beside an adjective") << "was bang" << 0;
        QTest::newRow("alone") << "had" << 2;
    }
    void auxiliaries()
    {
        QFETCH(QString, clue);
        QFETCH(int, weight);
        const ClueAnalysis a = analyseClue(clue, isWord);
        const std::vector<ClueForm>& forms = a.terms.front().forms;
        // The first form that has any verb form, not necessarily the infinitive.
        const auto f = std::find_if(forms.begin(), forms.end(), [](const ClueForm& x) { return x.verbForm != VerbForm::None; });
        QVERIFY2(f != forms.end(), qPrintable(formsOf(a.terms.front()).join(u' ')));
        QCOMPARE(f->verbForm, VerbForm::PastSingular);
        QCOMPARE(f->weight, weight);
        QCOMPARE(forms.front().weight, 3); // the word as typed is looked up all the same
    }

    void meaningWordParts_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QStringList>("parts");
        // This predicate adds "huisdier", "vrij", "heid" and "edelsteen" to the list. That is why
        // "vrijheid" splits into known words and still yields nothing, since "heid" counts as an
        // ending.
        QTest::newRow("a compound's head") << "edelmetaal" << QStringList{"metaal"};
        QTest::newRow("a diminutive's word and its head") << "huisdiertje" << QStringList{"huisdier", "dier"};
        QTest::newRow("a plural's word") << "vogels" << QStringList{"vogel"};
        QTest::newRow("an ending is no head") << "vrijheid" << QStringList{};
        // "weide" and "vis" are both known, yet no part is returned because the head is judged too
        // short.
        QTest::newRow("a short head says too little") << "weidevis" << QStringList{};
        QTest::newRow("a word of its own") << "steen" << QStringList{};
        // The head "soort" names a kind, so the modifier "edelsteen" and its own head "steen" are
        // returned.
        QTest::newRow("a kind of what the modifier names") << "edelsteensoort" << QStringList{"edelsteen", "steen"};
    }
    void meaningWordParts()
    {
        QFETCH(QString, token);
        QFETCH(QStringList, parts);
        auto known = [](const QString& w) {
            return isWord(w) || w == u"huisdier" || w == u"vrij" || w == u"heid" || w == u"edelsteen";
        };
        QCOMPARE(kv::meaningWordParts(token, known), parts);
    }

    // A name is read whole: Rusland is no kind of land. It is known as one
    // by its capital in the clue, or by the word table writing it so.
    void namesAreNotSplit_data()
    {
        QTest::addColumn<QString>("clue");
        QTest::addColumn<bool>("tableName");
        QTest::addColumn<bool>("split");
        // The last term is "rusland", which splits into "rus"+"land" unless it is read as a name.
        // A capital inside the clue, or the name callback, prevents the split; "Hoofdstad" is
        // split into "hoofd"+"stad" because a capital on the first word does not count.
        QTest::newRow("written as a name") << "hoofdstad van Rusland" << false << false;
        QTest::newRow("a name by the word table") << "hoofdstad van rusland" << true << false;
        QTest::newRow("a word like any other") << "hoofdstad van rusland" << false << true;
        QTest::newRow("the clue's first word may be capitalised") << "Hoofdstad" << false << true;
    }
    void namesAreNotSplit()
    {
        QFETCH(QString, clue);
        QFETCH(bool, tableName);
        QFETCH(bool, split);
        // The third argument answers true only for "rusland", and only in the row that sets
        // tableName.
        const ClueAnalysis a = analyseClue(clue, isWord, [&](const QString& w) { return tableName && w == u"rusland"; });
        const QStringList forms = formsOf(a.terms.back());
        // A split shows up as the head "land" or "stad" among the last term's forms.
        QCOMPARE(forms.contains(u"land"_qs) || forms.contains(u"stad"_qs), split);
    }

    void diminutivesAsked_data()
    {
        QTest::addColumn<QString>("clue");
        QTest::addColumn<QStringList>("nouns");
        // "klein" or "kleine" before a noun asks for a diminutive of that noun; for a plural, its
        // guessed singular is listed as well. Neither one alone nor after the noun asks for
        // anything.
        QTest::newRow("kleine") << "kleine vogel" << QStringList{"vogel"};
        QTest::newRow("klein") << "klein huis" << QStringList{"huis"};
        QTest::newRow("kleine, a plural") << "kleine bomen" << QStringList{"bomen", "boom"};
        QTest::newRow("small alone") << "klein" << QStringList{};
        QTest::newRow("small after the noun") << "huis klein" << QStringList{};
    }
    void diminutivesAsked()
    {
        QFETCH(QString, clue);
        QFETCH(QStringList, nouns);
        QCOMPARE(analyseClue(clue, isWord).diminutives, nouns);
    }

    void spelledOutKeepsSmallWords()
    {
        const ClueAnalysis a = analyseClue(QStringLiteral("dat wil zeggen (afk.)"), isWord);
        // The spelled-out words keep "dat" and "wil", even where a term list would drop small
        // words.
        QCOMPARE(a.spelledOut, (QStringList{"dat", "wil", "zeggen"}));
    }

    void abbreviations_data()
    {
        QTest::addColumn<QString>("abbreviation");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("fits");
        // A fit above zero counts as a match. "dwz" takes the first letter of each word in order,
        // and "enz" takes letters in order across a run of words.
        QTest::newRow("initials") << "dwz"
                                  << "dat wil zeggen" << true;
        QTest::newRow("letters of a run") << "enz"
                                          << "en zo voort" << true;
        QTest::newRow("first and last") << "dr"
                                        << "doctor" << true;
        QTest::newRow("initials and a last letter") << "dhr"
                                                    << "de heer" << true;
        QTest::newRow("start of the word") << "prof"
                                           << "professor" << true;
        QTest::newRow("inside a compound") << "zoz"
                                           << "zie ommezijde" << true;
        // "zv" fails because "z" is not the first letter of the first word, "en".
        QTest::newRow("not the first letter") << "zv"
                                              << "en zo voort" << false;
        QTest::newRow("out of order") << "zdw"
                                      << "dat wil zeggen" << false;
        QTest::newRow("letter not there") << "dx"
                                          << "doctor" << false;
        // A single letter never fits, even though "d" starts "doctor".
        QTest::newRow("one letter") << "d"
                                    << "doctor" << false;
    }
    void abbreviations()
    {
        QFETCH(QString, abbreviation);
        QFETCH(QString, words);
        QFETCH(bool, fits);
        QCOMPARE(abbreviationFit(abbreviation, words.split(u' ')) > 0, fits);
    }

    void abbreviationsPreferWordEdges()
    {
        const QStringList nummer{"nummer"};
        // Letters at word edges score higher: "r" ends "nummer" while "m" sits inside it, and "a"
        // starts "andere" while "n" sits inside "onder".
        QVERIFY(abbreviationFit(QStringLiteral("nr"), nummer) > abbreviationFit(QStringLiteral("nm"), nummer));
        const QStringList onderAndere{"onder", "andere"};
        QVERIFY(abbreviationFit(QStringLiteral("oa"), onderAndere) > abbreviationFit(QStringLiteral("on"), onderAndere));
    }

    // Where the analyser knows a clue word, its lemmas take the place of the
    // guessed ones; a verb reading says the form the answer takes.
    void analyserReadings_data()
    {
        QTest::addColumn<QString>("clue");
        QTest::addColumn<QStringList>("forms"); // the lemmas of the first word, in order
        QTest::addColumn<int>("verbForm"); // of the first lemma
        QTest::newRow("irregular plural") << "steden" << QStringList{"stad"} << int(VerbForm::None);
        QTest::newRow("comparative") << "beter" << QStringList{"goed"} << int(VerbForm::None);
        QTest::newRow("a verb's past: the form asked") << "bedolf" << QStringList{"bedelven"} << int(VerbForm::PastSingular);
        QTest::newRow("not known: the guesses") << "vogels" << QStringList{"vogel"} << int(VerbForm::None);
    }
    void analyserReadings()
    {
        QFETCH(QString, clue);
        QFETCH(QStringList, forms);
        QFETCH(int, verbForm);
        const std::map<QString, std::vector<WordAnalysis>> readings{
            {"steden", {{"stad", "n", "pl"}}},
            {"beter", {{"goed", "adj", "comp"}}},
            {"bedolf", {{"bedelven", "vblex", "past"}}},
        };
        // {} leaves the name callback out; the fourth argument is the analyser.
        const ClueAnalysis a = analyseClue(clue, isWord, {}, [&](const QString& w) {
            const auto it = readings.find(w);
            return it == readings.end() ? std::vector<WordAnalysis>{} : it->second;
        });
        QStringList lemmas;
        for (const ClueForm& f : a.terms.front().forms)
            if (f.lemma)
                lemmas << f.text;
        // Only lemma forms, in order: for "steden" the analyser's "stad" must be the only one, and
        // no guess may remain beside it.
        QCOMPARE(lemmas, forms);
        const auto first =
            std::find_if(a.terms.front().forms.begin(), a.terms.front().forms.end(), [](const ClueForm& f) { return f.lemma; });
        // The verb form comes from the first lemma, which for "bedolf" is PastSingular.
        QCOMPARE(int(first->verbForm), verbForm);
    }

    // An adjective before the word it qualifies is marked: a "Noorse god" is
    // a god first.
    void qualifiers_data()
    {
        QTest::addColumn<QString>("clue");
        QTest::addColumn<bool>("analysed"); // the analyser reads "oude" as an adjective
        QTest::addColumn<unsigned>("qualifiers");
        // A place adjective counts as a qualifier by itself. "oude" counts only when the analyser
        // reads it as an adjective. An adjective after the noun, or a clue of one word, gives
        // none.
        QTest::newRow("place adjective") << "Noorse god" << false << 1u;
        QTest::newRow("adjective by the analyser") << "oude munt" << true << 1u;
        QTest::newRow("... not without it") << "oude munt" << false << 0u;
        QTest::newRow("the last word names the thing") << "god der Noorse" << false << 0u;
        QTest::newRow("one word") << "Noorse" << false << 0u;
    }
    void qualifiers()
    {
        QFETCH(QString, clue);
        QFETCH(bool, analysed);
        QFETCH(unsigned, qualifiers);
        const ClueAnalysis a = analyseClue(clue, isWord, {}, [&](const QString& w) {
            return analysed && w == u"oude" ? std::vector<WordAnalysis>{{"oud", "adj", ""}} : std::vector<WordAnalysis>{};
        });
        QCOMPARE(a.qualifiers, qualifiers);
    }

    // A clue with a gap: the words around it, and the word a saying holds there.
    void gaps_data()
    {
        QTest::addColumn<QString>("clue");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filler");
        // Gap parts are the lower-cased text on each side of "…", "..." or "___". gapFiller
        // returns the words that stand between those parts in the text, lower-cased: "Tom en
        // Jerry" gives "tom".
        QTest::newRow("gap inside") << "met de … in huis vallen" << QStringList{"met de", "in huis vallen"}
                                    << "met de deur in huis vallen"
                                    << "deur";
        QTest::newRow("three dots, gap first") << "... en Jerry" << QStringList{"", "en jerry"} << "Tom en Jerry"
                                               << "tom";
        QTest::newRow("underscores, gap last")
            << "de kat uit de ___" << QStringList{"de kat uit de", ""} << "de kat uit de boom kijken"
            << "boom";
        // The part after the gap must follow the filler; "in de gang" does not match "in huis
        // vallen", so there is no filler.
        QTest::newRow("the words must stand around it")
            << "met de … in huis vallen" << QStringList{"met de", "in huis vallen"} << "met de deur in de gang"
            << "";
        // The parts must end at word edges: "jerrys" does not match "jerry", so there is no
        // filler.
        QTest::newRow("not inside a word") << "… en jerry" << QStringList{"", "en jerry"} << "tom en jerrys"
                                           << "";
        QTest::newRow("no gap") << "en zo voort" << QStringList{} << "en zo voort"
                                << "";
        // A clue that is only a gap has no parts, and so no filler.
        QTest::newRow("a gap only") << "…" << QStringList{} << "iets"
                                    << "";
    }
    void gaps()
    {
        QFETCH(QString, clue);
        QFETCH(QStringList, parts);
        QFETCH(QString, text);
        QFETCH(QString, filler);
        // The same parts must come from gapParts and from analyseClue's gap field.
        QCOMPARE(gapParts(clue), parts);
        QCOMPARE(analyseClue(clue, isWord).gap, parts);
        QCOMPARE(gapFiller(parts, text), filler);
    }

    // A form asked for by its grammatical name, and the forms the rules
    // make of it (the word table keeps the real ones).
    void grammar_data()
    {
        QTest::addColumn<QString>("clue");
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("oneForm"); // among grammarForms
        // "<grammar name> van <word>" sets the asked form and word, for example Plural and "kat";
        // grammarForms(Plural, "kat") must then include "katten".
        QTest::newRow("plural") << "meervoud van kat" << int(Grammar::Plural) << "kat"
                                << "katten";
        QTest::newRow("plural in -eren") << "het meervoud van kind" << int(Grammar::Plural) << "kind"
                                         << "kinderen";
        // The shortened "verl. tijd" is read like its full name.
        QTest::newRow("past, cut short") << "verl. tijd van lopen" << int(Grammar::Past) << "lopen"
                                         << "liep";
        QTest::newRow("participle") << "voltooid deelwoord van eten" << int(Grammar::Participle) << "eten"
                                    << "gegeten";
        QTest::newRow("present participle") << "tegenwoordig deelwoord van lopen" << int(Grammar::PresentParticiple) << "lopen"
                                            << "lopend";
        QTest::newRow("diminutive") << "verkleinwoord van huis" << int(Grammar::Diminutive) << "huis"
                                    << "huisje";
        QTest::newRow("comparative") << "vergrotende trap van groot" << int(Grammar::Comparative) << "groot"
                                     << "groter";
        QTest::newRow("superlative") << "overtreffende trap van snel" << int(Grammar::Superlative) << "snel"
                                     << "snelst";
        QTest::newRow("feminine") << "vrouwelijke vorm van leraar" << int(Grammar::Feminine) << "leraar"
                                  << "lerares";
        QTest::newRow("singular") << "enkelvoud van bomen" << int(Grammar::Singular) << "bomen"
                                  << "boom";
        // A grammar name without "van <word>", or with more than one word after it, asks for
        // nothing, leaving the word empty and the form check skipped.
        QTest::newRow("no grammar") << "meervoud" << int(Grammar::None) << ""
                                    << "";
        QTest::newRow("more words after") << "meervoud van kat en hond" << int(Grammar::None) << ""
                                          << "";
    }
    void grammar()
    {
        QFETCH(QString, clue);
        QFETCH(int, form);
        QFETCH(QString, word);
        QFETCH(QString, oneForm);
        const GrammarAsk asked = analyseClue(clue, isWord).grammar;
        QCOMPARE(int(asked.form), form);
        QCOMPARE(asked.word, word);
        if (!oneForm.isEmpty())
            QVERIFY2(grammarForms(asked.form, asked.word).contains(oneForm),
                     qPrintable(grammarForms(asked.form, asked.word).join(u' ')));
    }

    void endings_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("ending");
        // A past plural such as "huilden" counts as a plural ending. A three-letter word such as
        // "bes" has no ending, even though it ends in -s.
        QTest::newRow("plural -en") << "kranten" << int(Ending::Plural);
        QTest::newRow("plural -s") << "merels" << int(Ending::Plural);
        QTest::newRow("past") << "rende" << int(Ending::FinalE);
        QTest::newRow("past -te") << "wachtte" << int(Ending::FinalE);
        QTest::newRow("past plural, as a plural") << "huilden" << int(Ending::Plural);
        QTest::newRow("diminutive") << "hondje" << int(Ending::Diminutive);
        QTest::newRow("comparative") << "vlugger" << int(Ending::Comparative);
        QTest::newRow("adjective") << "grote" << int(Ending::FinalE);
        QTest::newRow("none") << "krant" << int(Ending::None);
        QTest::newRow("short") << "bes" << int(Ending::None);
    }
    void endings()
    {
        QFETCH(QString, word);
        QFETCH(int, ending);
        QCOMPARE(int(endingOf(word)), ending);
    }

    void likePatterns_data()
    {
        QTest::addColumn<QString>("like");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        // LIKE rules: "_" matches exactly one character, and "%" matches any run, including an
        // empty one.
        QTest::newRow("exact") << "krant"
                               << "krant" << true;
        QTest::newRow("one unknown") << "kr_nt"
                                     << "krant" << true;
        QTest::newRow("too short") << "kr_nt_"
                                   << "krant" << false;
        QTest::newRow("run at the end") << "kr%"
                                        << "krant" << true;
        QTest::newRow("run inside") << "k%t"
                                    << "krant" << true;
        QTest::newRow("run may be empty") << "krant%"
                                          << "krant" << true;
        // The first "%" has to try more than one length before "an" and then "t" line up, so a
        // greedy match alone would not find it.
        QTest::newRow("back-tracking") << "%an%t"
                                       << "krant" << true;
        QTest::newRow("different letter") << "kr_nd"
                                          << "krant" << false;
        // The pattern and the text are built from the same UTF-8 bytes, so a non-ASCII character
        // must match itself.
        QTest::newRow("box with ij") << QString::fromUtf8("w\xc4\xb3n") << QString::fromUtf8("w\xc4\xb3n") << true;
    }
    void likePatterns()
    {
        QFETCH(QString, like);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(likeMatches(like, text), matches);
    }

    void inflections_data()
    {
        QTest::addColumn<QString>("lemma");
        QTest::addColumn<QString>("form");
        // inflectedForms must contain the expected form and never return the lemma itself.
        QTest::newRow("plural -en") << "krant"
                                    << "kranten";
        QTest::newRow("plural, long vowel") << "boom"
                                            << "bomen";
        QTest::newRow("plural, s to z") << "huis"
                                        << "huizen";
        QTest::newRow("plural, doubled consonant") << "bal"
                                                   << "ballen";
        QTest::newRow("plural -s") << "merel"
                                   << "merels";
        QTest::newRow("past") << "ren"
                              << "rende";
        QTest::newRow("strong past") << "lopen"
                                     << "liep";
        QTest::newRow("strong participle") << "eten"
                                           << "gegeten";
        QTest::newRow("present") << "lopen"
                                 << "loopt";
        // "rende" comes from both "ren" and "rennen", so a longer infinitive reaches the same past
        // form.
        QTest::newRow("past of a longer infinitive") << "rennen"
                                                     << "rende";
        QTest::newRow("diminutive") << "hond"
                                    << "hondje";
        QTest::newRow("comparative") << "vlug"
                                     << "vlugger";
        QTest::newRow("comparative, long vowel") << "groot"
                                                 << "groter";
    }
    void inflections()
    {
        QFETCH(QString, lemma);
        QFETCH(QString, form);
        const QStringList forms = inflectedForms(lemma);
        QVERIFY2(forms.contains(form), qPrintable(forms.join(u' ')));
        QVERIFY(!forms.contains(lemma));
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication: these tests need no windows and no server.
QTEST_GUILESS_MAIN(TestClueAnalysis)
#include "tst_clueanalysis.moc"
