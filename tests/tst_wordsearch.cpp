// SPDX-License-Identifier: GPL-3.0-or-later
// The extended search's own path: the forms a word is searched by (folding,
// IJ as one box with its exceptions, sorted letters), the pattern and letters
// fields, and on a private server the counts import, the search table, the
// order by commonness, anagrams, the add in maintenance mode, and the window
// driven with keys, its switch kept in the hive.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QtTest>

#include "db/configuration.h"
#include "db/meanings.h"
#include "db/worddatabase.h"
#include "db/wordsearch.h"
#include "forms/uitgebreidzoeken.h"
#include "platform/messagebox.h"
#include "setup/commonness.h"
#include "tests/support/privateserver.h"
#include "tests/support/widgettest.h"

using namespace kv;
using kvtest::child;

namespace {

const QStringList TableWords{
    QStringLiteral("krant"),  QStringLiteral("kraan"),    QStringLiteral("kraai"),    QStringLiteral("klaar"),
    QStringLiteral("kaart"),  QStringLiteral("kaaij"),    QStringLiteral("wijn"),     QStringLiteral("win"),
    QStringLiteral("wan"),    QStringLiteral("bijectie"), QStringLiteral("minijurk"), QStringLiteral("vrijheid"),
    QStringLiteral("Ideeën"), QStringLiteral("Klaas"),
};

// Frog's layout: count, word form, its tags. "Krant" and "krant" add up.
const char* const Lexicon = "300 krant N(soort,ev):300\n"
                            "250 Krant N(soort,ev):250\n"
                            "120 klaar ADJ():120\n"
                            "80 kaart N():80\n"
                            "2 kraai N():2\n"
                            "40 wijn N():40\n"
                            "30 win WW():30\n"
                            "9 kwark N():9\n"
                            "12 vrijheid N():12\n"
                            "6 ideeën N():6\n"
                            "not-a-count x\n"
                            "5000 , LET():5000\n";

QStringList wordsOf(const std::vector<FoundWord>& found)
{
    QStringList words;
    for (const FoundWord& f : found)
        words << QString::fromStdString(f.word);
    return words;
}

QStringList column(QAbstractItemModel* model, int c)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, c).data().toString();
    return out;
}

std::string escapeForTest(std::string_view text)
{
    return std::string(text);
}

} // namespace

class TestWordSearch : public QObject {
    Q_OBJECT

    PrivateServer server;
    QTemporaryDir home;
    QString hive;
    QString lexicon;

    // Fresh word table, counts and search table.
    void setUpTables()
    {
        server.createWordTable();
        server.insertWords(TableWords);
        server.exec(QStringLiteral("DROP TABLE IF EXISTS kv.zoekvorm, kv.gangbaarheid"));
        const auto c = server.rootConnection();
        setup::ConnectionSession session(*c);
        setup::importCommonness(session, "test.lex", lexicon.toStdString());
        setup::buildSearchForms(session);
    }

    void open(WordDatabase& db) { QCOMPARE(db.OpenDatabase(), WordDatabase::OpenResult::Connected); }

    static WordQuery query(const QString& pattern, const QString& letters = {}, bool ij = false, bool common = false)
    {
        WordQuery q;
        q.pattern = parseSearchPattern(pattern, ij);
        q.letters = parseLetters(letters);
        q.ijOneBox = ij;
        q.commonOnly = common;
        return q;
    }

private slots:
    void initTestCase()
    {
        server.start();
        server.createUser(QStringLiteral("puzzelaar"), QStringLiteral("geheim"));
        hive = home.filePath(QStringLiteral("registry.reg"));
        qputenv("KWISVINDER_REGISTRY", hive.toLocal8Bit());
        PrivateServer::writeConfigurationHive(hive, QStringLiteral("1"),
                                              {{QStringLiteral("1"), QStringLiteral("Hier"), QStringLiteral("localhost"),
                                                QStringLiteral("puzzelaar"), QStringLiteral("geheim")}});
        lexicon = home.filePath(QStringLiteral("test.lex"));
        QFile file(lexicon);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Lexicon);
        file.close();
        MessageBox::setRecorder([](MessageBox::Kind, const QString& text) { QFAIL(qPrintable(text)); });
    }

    void init() { setUpTables(); }

    // Pure parts first.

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
        QTEST(QString::fromStdString(wordQueryCondition(q, escapeForTest)), "condition");
    }

    void commonnessLevels()
    {
        QCOMPARE(commonness(0), 0);
        QCOMPARE(commonness(CommonCount - 1), 1);
        QVERIFY(commonness(CommonCount) >= Common);
        QCOMPARE(commonness(UINT32_MAX), 5);
    }

    // On the server.

    void importStoresCountsOnceAndBuildsTheTable()
    {
        const auto c = server.rootConnection();
        setup::ConnectionSession session(*c);
        const setup::CommonnessCounts first = setup::importCommonness(session, "test.lex", lexicon.toStdString());
        QCOMPARE(first.lines, std::size_t(12));
        QCOMPARE(first.bad, std::size_t(1));
        QCOMPARE(first.forms, std::size_t(9)); // krant once; "," is no word
        const auto counts = server.select(QStringLiteral("SELECT vorm, aantal FROM kv.gangbaarheid ORDER BY vorm"));
        QCOMPARE(counts.size(), 9);
        QCOMPARE(server.select(QStringLiteral("SELECT aantal FROM kv.gangbaarheid WHERE vorm = 'krant'")).at(0).at(0),
                 QStringLiteral("550"));
        // Again: the same rows, nothing added.
        setup::importCommonness(session, "test.lex", lexicon.toStdString());
        QCOMPARE(server.select(QStringLiteral("SELECT vorm, aantal FROM kv.gangbaarheid ORDER BY vorm")), counts);

        const setup::SearchFormCounts forms = setup::buildSearchForms(session);
        QCOMPARE(forms.words, std::size_t(TableWords.size()));
        QCOMPARE(forms.counted, std::size_t(8)); // kwark is no word of the table
        setup::buildSearchForms(session);
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.zoekvorm")).at(0).at(0),
                 QString::number(TableWords.size()));
        QCOMPARE(server.select(QStringLiteral("SELECT aantal, vakjes, lengte FROM kv.zoekvorm WHERE woord = 'wijn'")).at(0),
                 (QStringList{QStringLiteral("40"), QStringLiteral("3"), QStringLiteral("4")}));
        // Case does not matter to a count, a stressed spelling does.
        server.insertWords({QString::fromUtf8("kránt"), QStringLiteral("KRANT")});
        setup::buildSearchForms(session);
        QCOMPARE(server.select(QStringLiteral("SELECT HEX(woord), aantal FROM kv.zoekvorm WHERE vorm = 'krant' ORDER BY 1")),
                 (QList<QStringList>{{"4B52414E54", "550"}, {"6B72616E74", "550"}, {"6B72C3A16E74", "0"}}));
    }

    void setupToolCommand()
    {
        server.exec(QStringLiteral("DROP TABLE kv.zoekvorm, kv.gangbaarheid"));
        QProcess tool;
        const QStringList admin{QStringLiteral("--admin-socket"), server.socketPath()};
        tool.start(QStringLiteral(KV_SETUP_TOOL),
                   QStringList{QStringLiteral("gangbaarheid"), QStringLiteral("--lexicon"), lexicon} + admin);
        QVERIFY(tool.waitForFinished(60000));
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY2(
            out.contains(QStringLiteral("test.lex: 12 woordvormen gelezen, 9 tellingen opgeslagen (1 regels overgeslagen).")),
            qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("Zoektabel: 14 woorden")), qPrintable(out));

        tool.start(
            QStringLiteral(KV_SETUP_TOOL),
            QStringList{QStringLiteral("gangbaarheid"), QStringLiteral("--lexicon"), home.filePath(QStringLiteral("geen.lex"))} +
                admin);
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(QString::fromUtf8(tool.readAllStandardError()).contains(QStringLiteral("geen.lex niet lezen")));
    }

    void search_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<bool>("ij");
        QTest::addColumn<bool>("common");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("common first, then by form")
            << "K?A??"
            << "" << false << false << QStringList{"krant", "klaar", "kaart", "kraai", "kaaij", "Klaas", "kraan"};
        QTest::newRow("only common words") << "K?A??"
                                           << "" << false << true << QStringList{"krant", "klaar", "kaart"};
        QTest::newRow("IJ on: W?N finds WIJN") << "W?N"
                                               << "" << true << false << QStringList{"wijn", "win", "wan"};
        QTest::newRow("IJ off: W?N is three letters") << "W?N"
                                                      << "" << false << false << QStringList{"win", "wan"};
        QTest::newRow("IJ on: IJ is one box") << "WIJN"
                                              << "" << true << false << QStringList{"wijn"};
        QTest::newRow("IJ on: boxes counted")
            << "?????"
            << "" << true << false << QStringList{"krant", "klaar", "kaart", "kraai", "Klaas", "kraan"};
        QTest::newRow("IJ on: kaaij is four boxes") << "????"
                                                    << "" << true << false << QStringList{"kaaij"};
        QTest::newRow("IJ on: the exception keeps two boxes") << "????????"
                                                              << "" << true << false << QStringList{"bijectie", "minijurk"};
        QTest::newRow("IJ on: end known") << "*HEID"
                                          << "" << true << false << QStringList{"vrijheid"};
        QTest::newRow("end known") << "???????D"
                                   << "" << false << false << QStringList{"vrijheid"};
        QTest::newRow("accent folded") << "IDEEEN"
                                       << "" << false << false << QStringList{QString::fromUtf8("Ideeën")};
        QTest::newRow("anagram") << ""
                                 << "TNRAK" << false << false << QStringList{"krant"};
        QTest::newRow("anagram with an unknown letter") << ""
                                                        << "KR?NT" << false << false << QStringList{"krant"};
        QTest::newRow("anagram, several") << ""
                                          << "AAKR?" << false << false << QStringList{"klaar", "kaart", "kraai", "kraan"};
        QTest::newRow("anagram with pattern and switch") << "?L*"
                                                         << "AAKR?" << false << true << QStringList{"klaar"};
        QTest::newRow("anagram with IJ") << "W?N"
                                         << "NJIW" << true << false << QStringList{"wijn"};
        QTest::newRow("letters of another length") << "K????"
                                                   << "TNRAKK" << false << false << QStringList{};
        QTest::newRow("nothing") << "Q*"
                                 << "" << false << false << QStringList{};
    }
    void search()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, letters);
        QFETCH(bool, ij);
        QFETCH(bool, common);
        WordDatabase db;
        open(db);
        WordSearch search(db);
        const WordSearchOutcome found = search.search(query(pattern, letters, ij, common));
        QCOMPARE(found.status, WordSearchOutcome::Status::Ok);
        QTEST(wordsOf(found.words), "words");
    }

    // The clue with the other parts: only words meeting all of them.
    void clueComposesWithLettersAndSwitches()
    {
        for (const char* schema : MeaningTableSchemas)
            server.exec(QString::fromUtf8(schema).replace(QStringLiteral("EXISTS "), QStringLiteral("EXISTS kv.")));
        server.exec(QStringLiteral("DELETE FROM kv.betekenis_woord"));
        server.exec(QStringLiteral("DELETE FROM kv.betekenis"));
        server.exec(QStringLiteral("INSERT INTO kv.betekenis VALUES ('krant',1,'nieuws op papier'),('kraai',1,'vogel met "
                                   "nieuws'),('kraan',1,'nieuws uit de leiding')"));
        server.exec(QStringLiteral(
            "INSERT INTO kv.betekenis_woord VALUES ('nieuws','krant',1),('nieuws','kraai',1),('nieuws','kraan',1)"));
        WordDatabase db;
        open(db);
        Meanings meanings(db);
        const Clue clue = parseClue(QStringLiteral("nieuws"));
        auto found = [&](const WordQuery& q) {
            QStringList words;
            for (const MeaningHit& h : meanings
                                           .search(parseWordPattern(QString()), clue,
                                                   wordQueryTable(q) + " WHERE TRUE" +
                                                       wordQueryCondition(q, [&](std::string_view t) { return db.escape(t); }))
                                           .hits)
                words << QString::fromStdString(h.word);
            return words;
        };
        QCOMPARE(found(query({}, {}, false, false)), (QStringList{"kraai", "kraan", "krant"}));
        QCOMPARE(found(query({}, {}, false, true)), QStringList{"krant"});
        QCOMPARE(found(query({}, QStringLiteral("TNRAK"))), QStringList{"krant"});
        QCOMPARE(found(query(QStringLiteral("*I"), QStringLiteral("?????"))), QStringList{"kraai"});
        // Words found by a clue show how common they are too; a word the
        // search table does not hold has no bar.
        const std::vector<int> classes = WordSearch(db).commonnessOf({"krant", "KRAAI", "zoogdier"});
        QVERIFY(classes.at(0) >= Common);
        QCOMPARE(classes.at(1), 1); // counted twice: rare
        QCOMPARE(classes.at(2), -1);
        server.exec(QStringLiteral("DROP TABLE kv.betekenis, kv.betekenis_woord, kv.vertaling"));
    }

    // An add in maintenance mode gives the word its row, with its count;
    // without the search table the add still stores the word.
    void addKeepsTheTableCurrent()
    {
        WordDatabase db;
        open(db);
        QVERIFY(db.addWord("kwark", "5").ok);
        WordSearch search(db);
        const WordSearchOutcome found = search.search(query({}, QStringLiteral("KRAWK")));
        QCOMPARE(wordsOf(found.words), QStringList{"kwark"});
        QCOMPARE(found.words.at(0).count, 9u);
        QVERIFY(db.addWord("zijn", "4").ok);
        QCOMPARE(wordsOf(search.search(query(QStringLiteral("Z?N"), {}, true)).words), QStringList{"zijn"});

        server.exec(QStringLiteral("DROP TABLE kv.zoekvorm"));
        QVERIFY(db.addWord("kwast", "5").ok);
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.kvls WHERE woord = 'kwast'")).at(0).at(0),
                 QStringLiteral("1"));
        QCOMPARE(search.search(query(QStringLiteral("K*"))).status, WordSearchOutcome::Status::TableMissing);
        QCOMPARE(search.commonnessOf({"kwast"}), std::vector<int>{-1});
        QVERIFY(db.isConnected());
    }

    void windowDrivenWithKeys()
    {
        WordDatabase db;
        TUitgebreidZoeken w(db);
        w.show();
        QVERIFY(kvtest::activate(&w));
        auto* pattern = child<QLineEdit>(w, QStringLiteral("Patroon"));
        auto* letters = child<QLineEdit>(w, QStringLiteral("Letters"));
        auto* ij = child<QCheckBox>(w, QStringLiteral("IJEenVakje"));
        auto* common = child<QCheckBox>(w, QStringLiteral("AlleenGangbaar"));
        auto* list = child<QTreeView>(w, QStringLiteral("Resultaten"));
        auto* result = child<QLabel>(w, QStringLiteral("Uitkomst"));
        QVERIFY(!ij->isChecked());
        pattern->setFocus();

        QTest::keyClicks(pattern, QStringLiteral("K?A??"));
        QTRY_COMPARE(column(list->model(), 0), (QStringList{"KRANT", "KLAAR", "KAART", "KRAAI", "KAAIJ", "KLAAS", "KRAAN"}));
        QVERIFY(result->text().startsWith(QStringLiteral("7 woorden gevonden.")));
        // The bar says how common, not how many.
        const QModelIndex bar = list->model()->index(0, 2);
        QVERIFY(!bar.data(Qt::DecorationRole).isNull());
        QCOMPARE(bar.data(Qt::ToolTipRole).toString(), QStringLiteral("gewoon"));
        QCOMPARE(list->model()->index(4, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("zeldzaam (niet geteld)"));

        // Alt+G: only common words.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
        // A mnemonic clicks the way a mouse does, a moment later.
        QTRY_VERIFY(common->isChecked());
        QTRY_COMPARE(column(list->model(), 0), (QStringList{"KRANT", "KLAAR", "KAART"}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
        QTRY_VERIFY(!common->isChecked());

        // Alt+I: IJ in one box, and the switch is kept.
        pattern->clear();
        QTest::keyClicks(pattern, QStringLiteral("W?N"));
        QTRY_COMPARE(column(list->model(), 0), (QStringList{"WIN", "WAN"}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
        QTRY_VERIFY(ij->isChecked());
        QTRY_COMPARE(column(list->model(), 0), (QStringList{"WIJN", "WIN", "WAN"}));
        QVERIFY(readIjOneBox());
        {
            QFile file(hive);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().contains("\"IJEenVakje\"=\"1\""));
        }

        // Alt+L: the letters, with the pattern cleared.
        pattern->clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), letters);
        QTest::keyClicks(letters, QStringLiteral("tnrak"));
        QTRY_COMPARE(column(list->model(), 0), QStringList{"KRANT"});
        letters->clear();
        QTest::keyClicks(letters, QStringLiteral("kr3nt"));
        QTRY_VERIFY(result->text().startsWith(QStringLiteral("Bij Letters horen alleen letters")));
        QCOMPARE(list->model()->rowCount(), 0);

        // A new window starts as the last one was left.
        TUitgebreidZoeken again(db);
        QVERIFY(child<QCheckBox>(again, QStringLiteral("IJEenVakje"))->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
        QTRY_VERIFY(!ij->isChecked());
        QVERIFY(!readIjOneBox());
    }

    void windowSaysWhenTheSearchTableIsMissing()
    {
        server.exec(QStringLiteral("DROP TABLE kv.zoekvorm"));
        WordDatabase db;
        TUitgebreidZoeken w(db);
        w.show();
        auto* pattern = child<QLineEdit>(w, QStringLiteral("Patroon"));
        auto* result = child<QLabel>(w, QStringLiteral("Uitkomst"));
        auto* list = child<QTreeView>(w, QStringLiteral("Resultaten"));
        // The pattern alone: the main window's words, and a line on the table.
        QTest::keyClicks(pattern, QStringLiteral("K?A??"));
        QTRY_VERIFY(result->text().contains(QStringLiteral("De zoektabel ontbreekt")));
        QVERIFY(result->text().startsWith(QStringLiteral("7 woorden gevonden.")));
        QCOMPARE(list->model()->rowCount(), 7);
        // Letters need the table.
        QTest::keyClicks(child<QLineEdit>(w, QStringLiteral("Letters")), QStringLiteral("tnrak"));
        QTRY_COMPARE(result->text(),
                     QStringLiteral("De zoektabel ontbreekt in de database (voer 'kwisvinder-setup gangbaarheid' uit)."));
        QCOMPARE(list->model()->rowCount(), 0);
    }
};

QTEST_MAIN(TestWordSearch)
#include "tst_wordsearch.moc"
