// SPDX-License-Identifier: GPL-3.0-or-later
// The extended search's pure parts, on tables without a server: the forms a
// word is searched by (folding, IJ as one box with its exceptions, sorted
// letters), the pattern and letters fields, the statements built from them
// and from a clue, and the result line the window shows.
#include <QtTest>

#include "engine/cluematch.h"
#include "engine/searchforms.h"
#include "engine/wordquery.h"

using namespace kv;

namespace {

WordQuery query(const QString& pattern, const QString& letters = {}, bool ij = false, bool common = false)
{
    WordQuery q;
    q.pattern = parseSearchPattern(pattern, ij);
    q.letters = parseLetters(letters);
    q.ijOneBox = ij;
    q.commonOnly = common;
    return q;
}

} // namespace

class TestWordQuery : public QObject {
    Q_OBJECT

private slots:
    void forms_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "krant"
                               << "krant"
                               << "krant"
                               << "aknrt";
        QTest::newRow("accents and case off") << QString::fromUtf8("Ideeën") << "ideeen"
                                              << "ideeen"
                                              << "deeein";
        QTest::newRow("ij one box") << "wijn"
                                    << "wijn" << QString::fromUtf8("wĳn") << "ijnw";
        QTest::newRow("ligature folded") << QString::fromUtf8("ĲSSELMEER") << "ijsselmeer" << QString::fromUtf8("ĳsselmeer")
                                         << "eeeijlmrss";
        QTest::newRow("two digraphs") << "bijblijven"
                                      << "bijblijven" << QString::fromUtf8("bĳblĳven") << "bbeiijjlnv";
        QTest::newRow("ij then j") << "ijsje"
                                   << "ijsje" << QString::fromUtf8("ĳsje") << "eijjs";
        QTest::newRow("bijectie") << "bijectie"
                                  << "bijectie"
                                  << "bijectie"
                                  << "bceeiijt";
        QTest::newRow("minijurk") << "minijurk"
                                  << "minijurk"
                                  << "minijurk"
                                  << "iijkmnru";
        QTest::newRow("Fiji") << "Fiji"
                              << "fiji"
                              << "fiji"
                              << "fiij";
        QTest::newRow("Beijing") << "Beijing"
                                 << "beijing"
                                 << "beijing"
                                 << "begiijn";
        QTest::newRow("Fijiër") << QString::fromUtf8("Fijiër") << "fijier"
                                << "fijier"
                                << "efiijr";
        QTest::newRow("antijoods at the start") << "antijoods"
                                                << "antijoods"
                                                << "antijoods"
                                                << "adijnoost";
        QTest::newRow("antij inside is the digraph") << "plantijn"
                                                     << "plantijn" << QString::fromUtf8("plantĳn") << "aijlnnpt";
    }
    void forms()
    {
        QFETCH(QString, word);
        QFETCH(QString, form);
        QFETCH(QString, boxes);
        QFETCH(QString, key);
        const SearchForms f = searchFormsOf(word);
        QCOMPARE(f.form, form);
        QCOMPARE(f.boxes, boxes);
        QCOMPARE(f.key, key);
        QCOMPARE(f.letters, form.size());
        QCOMPARE(f.boxCount, boxes.size());
        QCOMPARE(QString::fromStdString(sortForm(word.toStdString())), form);
    }

    void patterns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ij");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("like");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("end");
        QTest::newRow("first letter") << "K?A??" << false << true << "k_a__" << 5 << true << true << false;
        QTest::newRow("dots") << " k.a.. " << false << true << "k_a__" << 5 << true << true << false;
        QTest::newRow("end known") << "*HEID" << false << true << "%heid" << 4 << false << false << true;
        QTest::newRow("stars collapse") << "k**t" << false << true << "k%t" << 2 << false << true << true;
        QTest::newRow("open") << "?????" << false << true << "_____" << 5 << true << false << false;
        QTest::newRow("IJ off: two letters") << "WIJN" << false << true << "wijn" << 4 << true << true << true;
        QTest::newRow("IJ on: one box") << "WIJN" << true << true << QString::fromUtf8("wĳn") << 3 << true << true << true;
        QTest::newRow("ligature is one box")
            << QString::fromUtf8("WĲN") << true << true << QString::fromUtf8("wĳn") << 3 << true << true << true;
        QTest::newRow("? stays one box") << "W?N" << true << true << "w_n" << 3 << true << true << true;
        QTest::newRow("exception keeps two boxes") << "BIJECTIE" << true << true << "bijectie" << 8 << true << true << true;
        QTest::newRow("accent folded") << QString::fromUtf8("IDEEËN") << false << true << "ideeen" << 6 << true << true << true;
        QTest::newRow("a blank is no letter") << "K A" << false << false << "" << 0 << true << false << false;
        QTest::newRow("a quote is no letter") << "K'A" << false << false << "" << 0 << true << false << false;
        QTest::newRow("percent is no wildcard") << "K%" << false << false << "" << 0 << true << false << false;
    }
    void patterns()
    {
        QFETCH(QString, text);
        QFETCH(bool, ij);
        QFETCH(bool, ok);
        const SearchPattern p = parseSearchPattern(text, ij);
        QCOMPARE(p.ok, ok);
        if (!ok) {
            QVERIFY(p.error.startsWith(QStringLiteral("Het patroon mag alleen letters")));
            return;
        }
        QTEST(p.like, "like");
        QTEST(p.length, "length");
        QTEST(p.exactLength, "exact");
        QTEST(p.knownStart, "start");
        QTEST(p.knownEnd, "end");
    }

    void letters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("unknown");
        QTest::newRow("anagram") << "TNRAK" << true << "aknrt" << 0;
        QTest::newRow("unknown letter") << "KR?NT" << true << "knrt" << 1;
        QTest::newRow("blanks ignored, accents off") << QString::fromUtf8("é ? ?") << true << "e" << 2;
        QTest::newRow("ligature is two letters") << QString::fromUtf8("ĳs") << true << "ijs" << 0;
        QTest::newRow("digit") << "KR4NT" << false << "" << 0;
        QTest::newRow("star") << "KR*" << false << "" << 0;
    }
    void letters()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        const LetterSet s = parseLetters(text);
        QCOMPARE(s.ok, ok);
        if (!ok) {
            QVERIFY(s.error.startsWith(QStringLiteral("Bij Letters horen alleen letters")));
            return;
        }
        QTEST(s.key, "key");
        QTEST(s.unknown, "unknown");
    }

    // The key a search is read through: the form when the pattern starts
    // with a letter, the reversed form when only its end is known, the
    // sorted letters when they are all known.
    void conditionChoosesTheKey_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<bool>("ij");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("condition");
        QTest::newRow("first known") << "K?A??"
                                     << "" << false << "vorm"
                                     << " AND z.lengte = 5 AND z.vorm LIKE 'k_a__'";
        QTest::newRow("last known") << "?????S"
                                    << "" << false << "omgekeerd"
                                    << " AND z.lengte = 6 AND z.omgekeerd LIKE 's_____'";
        QTest::newRow("any length") << "*HEID"
                                    << "" << false << "omgekeerd"
                                    << " AND z.lengte IN (4,5,6,7,8,9,10) AND z.omgekeerd LIKE 'dieh%'";
        QTest::newRow("open") << "?A?"
                              << "" << false << "vorm"
                              << " AND z.lengte = 3 AND z.vorm LIKE '_a_'";
        QTest::newRow("boxes") << "W?N"
                               << "" << true << "vakvorm"
                               << " AND z.vakjes = 3 AND z.vakvorm LIKE 'w_n'";
        QTest::newRow("boxes, end known") << "??N"
                                          << "" << true << "vakomgekeerd"
                                          << " AND z.vakjes = 3 AND z.vakomgekeerd LIKE 'n__'";
        QTest::newRow("everything") << "*"
                                    << "" << false << "vorm"
                                    << "";
        QTest::newRow("only the length") << "???????????"
                                         << "" << false << "vorm"
                                         << " AND z.lengte = 11";
        QTest::newRow("letters") << ""
                                 << "TNRAK" << false << "sleutel"
                                 << " AND z.lengte = 5 AND z.sleutel = 'aknrt'";
        QTest::newRow("letters, one unknown") << ""
                                              << "KR?NT" << false << "sleutel"
                                              << " AND z.lengte = 5 AND z.sleutel LIKE '%k%n%r%t%'";
        QTest::newRow("letters known beat the pattern") << "K????"
                                                        << "TNRAK" << false << "sleutel"
                                                        << " AND z.lengte = 5 AND z.vorm LIKE 'k____' AND z.lengte = 5 AND "
                                                           "z.sleutel = 'aknrt'";
        QTest::newRow("first letter beats letters with ?") << "K????"
                                                           << "TNR??" << false << "vorm"
                                                           << " AND z.lengte = 5 AND z.vorm LIKE 'k____' AND z.lengte = 5 AND "
                                                              "z.sleutel LIKE '%n%r%t%'";
    }
    void conditionChoosesTheKey()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, letters);
        QFETCH(bool, ij);
        const WordQuery q = query(pattern, letters, ij);
        QTEST(QString::fromLatin1(wordQueryKey(q)), "key");
        QTEST(QString::fromStdString(wordQueryCondition(q).text()), "condition");
    }

    void commonnessLevels()
    {
        QCOMPARE(commonness(0), 0);
        QCOMPARE(commonness(CommonCount - 1), 1);
        QVERIFY(commonness(CommonCount) >= Common);
        QCOMPARE(commonness(UINT32_MAX), 5);
    }
};

QTEST_GUILESS_MAIN(TestWordQuery)
#include "tst_wordquery.moc"
