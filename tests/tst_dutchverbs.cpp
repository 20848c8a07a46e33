// SPDX-License-Identifier: GPL-3.0-or-later
// Dutch verb forms on tables of cases: a regular verb of each spelling rule
// conjugated from its infinitive, the strong and irregular verbs from their
// table, and back: the infinitives a form may have, and as which form. No
// server.
#include <QtTest>

#include <algorithm>

#include "engine/dutchverbs.h"

using namespace kv;

// Registers VerbForm with Qt's meta-type system so that QTest::addColumn<VerbForm> and
// QFETCH(VerbForm, ...) in the readings test can carry it in a test row.
Q_DECLARE_METATYPE(kv::VerbForm)

class TestDutchVerbs : public QObject {
    Q_OBJECT
private slots:
    void conjugate_data()
    {
        QTest::addColumn<QString>("infinitive");
        // The five forms must stay in this order, because conjugate() builds its list from the
        // VerbForms fields in the same order and compares the two whole lists.
        QTest::addColumn<QStringList>("forms"); // stem, present, past singular, past plural, participle
        // 't kofschip, a stem ending in t, a long vowel, a doubled consonant, v and z.
        QTest::newRow("-de") << "huilen" << QStringList{"huil", "huilt", "huilde", "huilden", "gehuild"};
        // The stem "werk" ends in k, one of the 't kofschip consonants, so the past takes -te and
        // the participle ends in t.
        QTest::newRow("-te") << "werken" << QStringList{"werk", "werkt", "werkte", "werkten", "gewerkt"};
        QTest::newRow("-te after ch") << "juichen" << QStringList{"juich", "juicht", "juichte", "juichten", "gejuicht"};
        // A stem already ending in t gets no second t in the present ("wacht", not "wachtt"),
        // while the past still adds -te, giving the double t in "wachtte".
        QTest::newRow("stem on t") << "wachten" << QStringList{"wacht", "wacht", "wachtte", "wachtten", "gewacht"};
        // A d stem is the mirror case: the present adds t ("brandt") and the past adds -de, giving
        // "brandde".
        QTest::newRow("stem on d") << "branden" << QStringList{"brand", "brandt", "brandde", "brandden", "gebrand"};
        // The open long vowel of "we-nen" is written double once the stem closes the syllable:
        // "ween".
        QTest::newRow("long vowel") << "wenen" << QStringList{"ween", "weent", "weende", "weenden", "geweend"};
        QTest::newRow("long vowel, -te") << "maken" << QStringList{"maak", "maakt", "maakte", "maakten", "gemaakt"};
        // The doubled consonant of the infinitive becomes single in the stem ("ren"), and comes
        // back only as n + -de in "rende".
        QTest::newRow("doubled consonant") << "rennen" << QStringList{"ren", "rent", "rende", "renden", "gerend"};
        QTest::newRow("doubled consonant, -te") << "stoppen" << QStringList{"stop", "stopt", "stopte", "stopten", "gestopt"};
        // The stem is spelled with f, yet the ending follows the v of the infinitive, so it takes
        // -de even though f is a 't kofschip letter.
        QTest::newRow("v as f, -de") << "leven" << QStringList{"leef", "leeft", "leefde", "leefden", "geleefd"};
        QTest::newRow("z as s, -de") << "reizen" << QStringList{"reis", "reist", "reisde", "reisden", "gereisd"};
        // Unlike the z of "reizen", an s already present in the infinitive counts as a 't kofschip
        // letter, so the past takes -te.
        QTest::newRow("s stays, -te") << "dansen" << QStringList{"dans", "danst", "danste", "dansten", "gedanst"};
        QTest::newRow("unstressed -ig") << "nuttigen" << QStringList{"nuttig", "nuttigt", "nuttigde", "nuttigden", "genuttigd"};
        QTest::newRow("unstressed -el") << "wandelen" << QStringList{"wandel", "wandelt", "wandelde", "wandelden", "gewandeld"};
        // Only the unstressed prefix drops the ge- of the participle: "verteld", not "geverteld".
        QTest::newRow("unstressed prefix") << "vertellen" << QStringList{"vertel", "vertelt", "vertelde", "vertelden", "verteld"};
        QTest::newRow("prefix, long vowel") << "betalen" << QStringList{"betaal", "betaalt", "betaalde", "betaalden", "betaald"};
        // "geven" starts with ge- but gets the full participle "gegeven", so that start must not
        // be treated like the "ver" prefix above.
        QTest::newRow("ge- is no prefix here") << "geven" << QStringList{"geef", "geeft", "gaf", "gaven", "gegeven"};
        // Strong and irregular verbs from the table.
        QTest::newRow("strong") << "lopen" << QStringList{"loop", "loopt", "liep", "liepen", "gelopen"};
        QTest::newRow("strong, doubled") << "drinken" << QStringList{"drink", "drinkt", "dronk", "dronken", "gedronken"};
        QTest::newRow("strong -e- -a-") << "spreken" << QStringList{"spreek", "spreekt", "sprak", "spraken", "gesproken"};
        // The stem "eet" ends in t, so the present stays "eet" in the same way as "wacht".
        QTest::newRow("short past") << "eten" << QStringList{"eet", "eet", "at", "aten", "gegeten"};
        QTest::newRow("irregular") << "zeggen" << QStringList{"zeg", "zegt", "zei", "zeiden", "gezegd"};
        QTest::newRow("-aan") << "gaan" << QStringList{"ga", "gaat", "ging", "gingen", "gegaan"};
        QTest::newRow("irregular present") << "hebben" << QStringList{"heb", "heeft", "had", "hadden", "gehad"};
        // Behind a prefix the strong participle loses ge- and so matches the past plural
        // "vertrokken".
        QTest::newRow("strong behind a prefix")
            << "vertrekken" << QStringList{"vertrek", "vertrekt", "vertrok", "vertrokken", "vertrokken"};
    }
    void conjugate()
    {
        QFETCH(QString, infinitive);
        QFETCH(QStringList, forms);
        // Only the first of the returned conjugations is checked; twoPasts shows that a verb can
        // yield more than one.
        const std::vector<VerbForms> all = conjugations(infinitive);
        QVERIFY(!all.empty());
        const VerbForms& v = all.front();
        QCOMPARE(v.infinitive, infinitive);
        // The extra parentheses stop the commas inside the braces from splitting the QCOMPARE
        // macro's arguments.
        QCOMPARE((QStringList{v.stem, v.present, v.pastSingular, v.pastPlural, v.participle}), forms);
    }

    // Each word here must give an empty list of conjugations, so not even a regular reading may be
    // produced.
    void noInfinitive_data()
    {
        QTest::addColumn<QString>("word");
        QTest::newRow("a noun") << "krant";
        // Taking -en off "ren" leaves "r", which has no vowel to form a stem from.
        QTest::newRow("no stem vowel") << "ren";
        QTest::newRow("a vowel before -en") << "knieen";
        QTest::newRow("empty") << "";
    }
    void noInfinitive()
    {
        QFETCH(QString, word);
        QVERIFY(conjugations(word).empty());
    }

    // "zweren" has two table entries, and the order matters: "zwoer" comes first, which is the one
    // conjugate() would check.
    void twoPasts()
    {
        const std::vector<VerbForms> zweren = conjugations(QStringLiteral("zweren"));
        QCOMPARE(zweren.size(), std::size_t(2));
        QCOMPARE(zweren.at(0).pastSingular, QStringLiteral("zwoer"));
        QCOMPARE(zweren.at(1).pastSingular, QStringLiteral("zwoor"));
        QVERIFY(isStrongVerb(QStringLiteral("zweren")));
        QVERIFY(!isStrongVerb(QStringLiteral("rennen")));
    }

    // Each row names one reading that must be among the results; other readings of the same word
    // are allowed.
    void readings_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("infinitive");
        QTest::addColumn<VerbForm>("form");
        QTest::newRow("strong past") << "liep"
                                     << "lopen" << VerbForm::PastSingular;
        QTest::newRow("strong past plural") << "liepen"
                                            << "lopen" << VerbForm::PastPlural;
        QTest::newRow("irregular past") << "zei"
                                        << "zeggen" << VerbForm::PastSingular;
        QTest::newRow("two-letter past") << "at"
                                         << "eten" << VerbForm::PastSingular;
        QTest::newRow("strong participle") << "gestolen"
                                           << "stelen" << VerbForm::Participle;
        QTest::newRow("irregular present") << "gaat"
                                           << "gaan" << VerbForm::Present;
        QTest::newRow("strong behind a prefix") << "vertrok"
                                                << "vertrekken" << VerbForm::PastSingular;
        QTest::newRow("strong participle behind a prefix") << "vertrokken"
                                                           << "vertrekken" << VerbForm::Participle;
        QTest::newRow("doubled consonant") << "rende"
                                           << "rennen" << VerbForm::PastSingular;
        QTest::newRow("long vowel") << "weende"
                                    << "wenen" << VerbForm::PastSingular;
        QTest::newRow("-te on a stem on t") << "wachtte"
                                            << "wachten" << VerbForm::PastSingular;
        QTest::newRow("past plural") << "huilden"
                                     << "huilen" << VerbForm::PastPlural;
        QTest::newRow("f was v") << "leefde"
                                 << "leven" << VerbForm::PastSingular;
        QTest::newRow("s was z") << "reisde"
                                 << "reizen" << VerbForm::PastSingular;
        QTest::newRow("s stays s") << "danste"
                                   << "dansen" << VerbForm::PastSingular;
        QTest::newRow("prefix, doubled") << "vertelde"
                                         << "vertellen" << VerbForm::PastSingular;
        QTest::newRow("unstressed -ig") << "nuttigde"
                                        << "nuttigen" << VerbForm::PastSingular;
        QTest::newRow("participle, -ig") << "genuttigd"
                                         << "nuttigen" << VerbForm::Participle;
        QTest::newRow("participle, v") << "geroofd"
                                       << "roven" << VerbForm::Participle;
        QTest::newRow("participle on a stem on t") << "gewacht"
                                                   << "wachten" << VerbForm::Participle;
        QTest::newRow("participle behind a prefix") << "verteld"
                                                    << "vertellen" << VerbForm::Participle;
        QTest::newRow("present") << "loopt"
                                 << "lopen" << VerbForm::Present;
        // An infinitive also reads back as itself, with the form Infinitive.
        QTest::newRow("infinitive") << "rennen"
                                    << "rennen" << VerbForm::Infinitive;
    }
    void readings()
    {
        QFETCH(QString, word);
        QFETCH(QString, infinitive);
        QFETCH(VerbForm, form);
        const std::vector<VerbReading> found = verbReadings(word);
        // The readings are gathered as "infinitive/number" pairs, where number is the int value of
        // the VerbForm, only to be shown if the check fails.
        QStringList said;
        for (const VerbReading& r : found)
            said << r.infinitive + u'/' + QString::number(int(r.form));
        // std::find compares with VerbReading's operator==, so the pair must match in both
        // infinitive and form.
        QVERIFY2(std::find(found.begin(), found.end(), VerbReading{infinitive, form}) != found.end(),
                 qPrintable(said.join(u' ')));
    }

    // Forms 't kofschip rules out, and words that are no verb form at all.
    void notReadings_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("infinitive");
        // Each row pairs a word with a wrong infinitive that a careless rule would derive: "grote"
        // taken as a -te past of "groen", "werkde" with -de after k, and so on.
        QTest::newRow("-te after a vowel") << "grote"
                                           << "groen";
        QTest::newRow("-te after l") << "snelte"
                                     << "snellen";
        QTest::newRow("-de after k") << "werkde"
                                     << "werken";
        QTest::newRow("a plural in -den") << "dagbladen"
                                          << "dagblaen";
        QTest::newRow("a plural in -ten") << "kranten"
                                          << "krannen";
    }
    // Two checks run here. The named infinitive may be matched only as an Infinitive reading. Then
    // no reading of the word at all may be a past form or a participle; only Infinitive, Stem or
    // Present readings may appear.
    void notReadings()
    {
        QFETCH(QString, word);
        QFETCH(QString, infinitive);
        for (const VerbReading& r : verbReadings(word))
            QVERIFY2(r.infinitive != infinitive || r.form == VerbForm::Infinitive, qPrintable(r.infinitive));
        for (const VerbReading& r : verbReadings(word))
            QVERIFY2(r.form == VerbForm::Infinitive || r.form == VerbForm::Stem || r.form == VerbForm::Present,
                     qPrintable(word + u' ' + r.infinitive));
    }

    // Every form of every table verb reads back to its infinitive.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("infinitive");
        // These are the verbs used elsewhere in this file. Each C string serves both as the row
        // name and, converted, as the data.
        for (const char* v : {"lopen", "zeggen", "eten", "drinken", "spreken", "stelen", "gaan", "rennen", "wenen", "wachten",
                              "nuttigen", "vertellen", "leven", "reizen", "dansen", "huilen", "roven", "vertrekken", "hebben"})
            QTest::newRow(v) << QString::fromLatin1(v);
    }
    void roundTrip()
    {
        QFETCH(QString, infinitive);
        // This runs over every conjugation, so a verb with two pasts, like zweren, would have both
        // checked. v.form(f) picks the field for f. Stem and Infinitive are left out, and only the
        // four derived forms must read back.
        for (const VerbForms& v : conjugations(infinitive))
            for (VerbForm f : {VerbForm::Present, VerbForm::PastSingular, VerbForm::PastPlural, VerbForm::Participle}) {
                const std::vector<VerbReading> back = verbReadings(v.form(f));
                QVERIFY2(std::find(back.begin(), back.end(), VerbReading{infinitive, f}) != back.end(), qPrintable(v.form(f)));
            }
    }
};

// Runs the tests without a GUI application object. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file rather than in a header.
QTEST_GUILESS_MAIN(TestDutchVerbs)
#include "tst_dutchverbs.moc"
