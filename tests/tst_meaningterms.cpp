// SPDX-License-Identifier: GPL-3.0-or-later
// The pure parts of the extended search and of the dictionary import, on
// tables of small made-up entries: no server, no window.
#include <QtTest>

#include "engine/meaningterms.h"
#include "setup/dictd.h"

using namespace kv;
using namespace kv::setup;

class TestMeaningTerms : public QObject {
    Q_OBJECT
private slots:
    void pattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("like");
        QTest::newRow("question marks") << "K?A??" << true << "K_A__";
        QTest::newRow("full stops") << "K.A.." << true << "K_A__";
        QTest::newRow("run at the start") << "*HEID" << true << "%HEID";
        QTest::newRow("runs collapse") << "**a**" << true << "%a%";
        QTest::newRow("blanks around") << "  krant " << true << "krant";
        QTest::newRow("accents and capitals stay") << "IDEEËN" << true << "IDEEËN";
        QTest::newRow("ligature folded") << QString::fromUtf8("\xc4\xb2s") << true << "IJs";
        QTest::newRow("LIKE wildcard typed") << "K%A" << false << "";
        QTest::newRow("underscore typed") << "K_A" << false << "";
        QTest::newRow("quote") << "K'A" << false << "";
        QTest::newRow("backslash") << "K\\A" << false << "";
        QTest::newRow("blank inside") << "K A" << false << "";
        QTest::newRow("digit") << "K4" << false << "";
    }
    void pattern()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, like);
        const WordPattern p = parseWordPattern(text);
        QCOMPARE(p.ok, ok);
        if (ok)
            QCOMPARE(QString::fromStdString(p.like), like);
        else
            QVERIFY2(p.error.startsWith(QStringLiteral("Het patroon mag alleen letters")), qPrintable(p.error));
        QCOMPARE(parseWordPattern(QStringLiteral("  ")).empty, true);
    }

    void clue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("one word") << "dagblad"
                                  << ""
                                  << "" << QStringList{"dagblad"};
        QTest::newRow("small words dropped, lower case") << "Een HERKAUWEND zoogdier van de bergen"
                                                         << ""
                                                         << "" << QStringList{"herkauwend", "zoogdier", "bergen"};
        QTest::newRow("signs split words") << "zoog-dier, 'hert'; 100%_x*y"
                                           << ""
                                           << "" << QStringList{"zoog", "dier", "hert"};
        QTest::newRow("repeats once") << "hert hert HERT"
                                      << ""
                                      << "" << QStringList{"hert"};
        QTest::newRow("ligature") << QString::fromUtf8("bl\xc4\xb3") << ""
                                  << "" << QStringList{"blij"};
        QTest::newRow("only small words") << "de het een"
                                          << ""
                                          << "" << QStringList{};
        QTest::newRow("English") << "Engels voor huis"
                                 << "eng"
                                 << "huis" << QStringList{};
        QTest::newRow("French, any case and blanks") << "  FRANS   voor  Huis  "
                                                     << "fra"
                                                     << "huis" << QStringList{};
        QTest::newRow("German, two words") << "Duits voor groot huis"
                                           << "deu"
                                           << "groot huis" << QStringList{};
        QTest::newRow("not at the start") << "ik zeg Engels voor huis"
                                          << ""
                                          << "" << QStringList{"ik", "zeg", "engels", "huis"};
        QTest::newRow("nothing after voor") << "Engels voor"
                                            << ""
                                            << "" << QStringList{"engels"};
    }
    void clue()
    {
        QFETCH(QString, text);
        QFETCH(QString, language);
        QFETCH(QString, word);
        QFETCH(QStringList, tokens);
        const Clue c = parseClue(text);
        QCOMPARE(c.language, language);
        QCOMPARE(c.word, word);
        QCOMPARE(c.tokens, tokens);
    }

    void likePrefixEscapes()
    {
        QCOMPARE(likePrefix(QStringLiteral("a%b_c\\d")), std::string("a\\%b\\_c\\\\d"));
        QCOMPARE(likePrefix(QStringLiteral("zoogdier")), std::string("zoogdier"));
    }

    void shortening_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits") << "een dier" << 20 << "een dier";
        QTest::newRow("cut at a blank") << "benaming voor herkauwende zoogdieren" << 20
                                        << QString::fromUtf8("benaming voor\xe2\x80\xa6");
        QTest::newRow("one long word") << "aaaaaaaaaaaaaaaaaaaaaaaaa" << 10 << QString::fromUtf8("aaaaaaaaa\xe2\x80\xa6");
        QTest::newRow("line breaks") << "een\ndier" << 20 << "een dier";
    }
    void shortening()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, shown);
        QCOMPARE(shortened(text, max), shown);
        QVERIFY(shortened(text, max).size() <= max);
    }

    void dictdNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("value"); // -1: not a number
        QTest::newRow("A") << "A" << 0LL;
        QTest::newRow("/") << "/" << 63LL;
        QTest::newRow("two digits") << "BA" << 64LL;
        QTest::newRow("index sample") << "Ryx" << (17LL * 64 * 64 + 50 * 64 + 49);
        QTest::newRow("empty") << "" << -1LL;
        QTest::newRow("bad digit") << "A=" << -1LL;
        QTest::newRow("too long") << "AAAAAAAAAAA" << -1LL;
    }
    void dictdNumbers()
    {
        QFETCH(QString, text);
        QFETCH(qlonglong, value);
        const auto n = dictdNumber(text.toStdString());
        QCOMPARE(n.has_value(), value >= 0);
        if (n)
            QCOMPARE(static_cast<qlonglong>(*n), value);
    }

    void indexLines()
    {
        std::size_t bad = 0;
        const auto lines = parseDictdIndex("krant\tBA\tC\r\nzonder getal\tBA\n\nhert\t!\tC\nhuis\tB\tC\textra\n", bad);
        QCOMPARE(bad, std::size_t(2));
        QCOMPARE(lines.size(), std::size_t(2));
        QCOMPARE(lines[0].headword, std::string("krant"));
        QCOMPARE(lines[0].offset, std::uint64_t(64));
        QCOMPARE(lines[0].length, std::uint64_t(2));
        QCOMPARE(lines[1].headword, std::string("huis"));
    }

    void entries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("headword");
        QTest::addColumn<QStringList>("plain");
        QTest::addColumn<QStringList>("numbered");
        QTest::newRow("WikDict") << "hert /h\xcb\x88\xc9\x9brt/ <n>\nciervo, venado\n1. benaming voor zoogdieren\n2. mannetje\n"
                                 << "hert" << QStringList{"ciervo, venado"}
                                 << QStringList{"benaming voor zoogdieren", "mannetje"};
        QTest::newRow("double slashes, stray numbers")
            << "nieuws //niu//  <n>\nnoticias 2.\n1. actuele ontwikkelingen\n 3.\n"
            << "nieuws" << QStringList{"noticias 2."} << QStringList{"actuele ontwikkelingen"};
        // Translations numbered like senses: before a line of the same
        // number, with a stray number, going back in number, in Cyrillic.
        QTest::newRow("numbered translations")
            << "klaar //kla\xcb\x90r// <adj>\n1. terminado\n1. in gereedheid gebracht, gereed\n2. \xd1\x8f\xd1\x81\xd0\xb5\xd0\xbd\n"
               "2. helder, duidelijk\n"
            << "klaar" << QStringList{"terminado", "\xd1\x8f\xd1\x81\xd0\xb5\xd0\xbd"}
            << QStringList{"in gereedheid gebracht, gereed", "helder, duidelijk"};
        QTest::newRow("stray and backward numbers")
            << "kaart /x/ <n>\n1. charta 2.\n1. een schematische afbeelding\n 3.\n2. een bedrukt vel\n3. een speelkaart\n2. tabula\n"
            << "kaart" << QStringList{"charta 2.", "tabula"}
            << QStringList{"een schematische afbeelding", "een bedrukt vel", "een speelkaart"};
        QTest::newRow("Ergane") << "huis /h\xc9\x99\xca\x8fs/\n1. house\n2. family\n"
                                << "huis" << QStringList{} << QStringList{"house", "family"};
        QTest::newRow("bracketed sense") << "krant /x/ <n>\n [1. massamedium] giornale\n1.  [2. blad] foglio\n"
                                         << "krant" << QStringList{"giornale", "foglio"} << QStringList{"massamedium", "blad"};
        QTest::newRow("bracket without number, wiki links")
            << "tol /x/\n [heffing] pedaggio\n1. [[pad|weg]] en [[brug]]\n"
            << "tol" << QStringList{"pedaggio"} << QStringList{"heffing", "weg en brug"};
        QTest::newRow("ligature") << "bl\xc4\xb3 /x/\nglad\n1. vrol\xc4\xb3k\n"
                                  << "blij" << QStringList{"glad"} << QStringList{"vrolijk"};
        QTest::newRow("several words, no pronunciation") << "huis van plezier\nbordeel\n"
                                                         << "huis van plezier" << QStringList{"bordeel"} << QStringList{};
    }
    void entries()
    {
        QFETCH(QString, text);
        QFETCH(QString, headword);
        QFETCH(QStringList, plain);
        QFETCH(QStringList, numbered);
        const DictdEntry e = parseDictdEntry(text.toStdString());
        QCOMPARE(e.headword, headword);
        QCOMPARE(e.plain, plain);
        QCOMPARE(e.numbered, numbered);
    }

    void translations_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("translations");
        QTest::newRow("commas") << "gazette, magazine,newspaper" << QStringList{"gazette", "magazine", "newspaper"};
        QTest::newRow("gender marks") << "Journal <n>, Zeitung <f>" << QStringList{"Journal", "Zeitung"};
        QTest::newRow("stray number") << "noticias 2." << QStringList{"noticias"};
        QTest::newRow("several words kept") << "acta diurna, acta  diurna" << QStringList{"acta diurna"};
        QTest::newRow("empty parts") << " , ,x" << QStringList{"x"};
    }
    void translations()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, translations);
        QCOMPARE(splitTranslations(line), translations);
    }

    void puzzleWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("kept");
        QTest::newRow("plain") << "krant" << true;
        QTest::newRow("capital, accents") << QString::fromUtf8("Ideeën") << true;
        QTest::newRow("one letter") << "a" << false;
        QTest::newRow("blank") << "huis van plezier" << false;
        QTest::newRow("hyphen") << QString::fromUtf8("huis\xe2\x80\x90") << false;
        QTest::newRow("apostrophe") << "'s morgens" << false;
        QTest::newRow("digits") << "00databaseinfo" << false;
        QTest::newRow("40 letters") << QString(40, u'a') << true;
        QTest::newRow("41 letters") << QString(41, u'a') << false;
        // The column counts the combining mark as a character of its own.
        QTest::newRow("40 letters and a mark") << QString(40, u'a') + QChar(0x0308) << false;
        QTest::newRow("39 letters and a mark") << QString(39, u'a') + QChar(0x0308) << true;
    }
    void puzzleWords()
    {
        QFETCH(QString, word);
        QFETCH(bool, kept);
        QCOMPARE(isPuzzleWord(word), kept);
    }
};

QTEST_GUILESS_MAIN(TestMeaningTerms)
#include "tst_meaningterms.moc"
