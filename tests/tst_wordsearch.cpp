// SPDX-License-Identifier: GPL-3.0-or-later
// The extended search's own path on a private server (its pure parts are
// tst_wordquery's): the counts import, the search table, the order by
// commonness, anagrams, the add in maintenance mode, and the window driven
// with keys, its switch kept in the hive.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QtTest>

#include <sstream>

#include "db/configuration.h"
#include "db/worddatabase.h"
#include "engine/schema.h"
#include "engine/search.h"
#include "engine/searchdriver.h"
#include "engine/wordquery.h"
#include "forms/uitgebreidzoeken.h"
#include "platform/messagebox.h"
#include "setup/commonness.h"
#include "setup/server.h"
#include "tests/support/extendedsearchdriver.h"
#include "tests/support/fakemysqlserver.h"
#include "tests/support/privateserver.h"
#include "tests/support/setuptool.h"
#include "tests/support/widgettest.h"

using namespace kv;
using kvtest::child;
using kvtest::column;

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

// The longest the event loop went without running a 10 ms timer, from its
// making: how long the window could not take a key.
class EventLoopGaps : public QObject {
public:
    EventLoopGaps()
    {
        clock_.start();
        connect(&tick_, &QTimer::timeout, this, [this] { worst_ = std::max(worst_, clock_.restart()); });
        tick_.start(10);
    }
    qint64 worstMs() const { return worst_; }

private:
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 worst_ = 0;
};

QStringList wordsOf(const std::vector<Hit>& found)
{
    QStringList words;
    for (const Hit& f : found)
        words << QString::fromStdString(f.word);
    return words;
}

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// The clue's hits, without the pattern's other words after them.
QStringList clueWordsOf(const std::vector<Hit>& found)
{
    QStringList words;
    for (const Hit& f : found)
        if (f.group == Hit::Group::Clue)
            words << QString::fromStdString(f.word);
    return words;
}

} // namespace

class TestWordSearch : public QObject {
    Q_OBJECT

    PrivateServer server;
    QTemporaryDir home;
    QString hive;
    QString lexicon;

    // Meaning tables where "nieuws" is in the meanings of KRANT, KRAAI and KRAAN.
    void meaningsOfNews()
    {
        for (const char* schema : MeaningTableSchemas)
            server.exec(QString::fromUtf8(schema).replace(QStringLiteral("EXISTS "), QStringLiteral("EXISTS kv.")));
        server.exec(QStringLiteral("DELETE FROM kv.betekenis_woord"));
        server.exec(QStringLiteral("DELETE FROM kv.betekenis"));
        server.exec(QStringLiteral("INSERT INTO kv.betekenis VALUES ('krant',1,'nieuws op papier'),('kraai',1,'vogel met "
                                   "nieuws'),('kraan',1,'nieuws uit de leiding')"));
        server.exec(QStringLiteral(
            "INSERT INTO kv.betekenis_woord VALUES ('nieuws','krant',1),('nieuws','kraai',1),('nieuws','kraan',1)"));
    }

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

    // The built tool as root runs it, on this server.
    Run runTool(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral(KV_SETUP_TOOL),
                      arguments + QStringList{QStringLiteral("--admin-socket"), server.socketPath()});
        if (!process.waitForFinished(120000))
            process.kill();
        process.waitForFinished();
        Run run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    static Query query(const QString& pattern, const QString& letters = {}, bool ij = false, bool common = false)
    {
        Query q;
        q.pattern = pattern;
        q.letters = letters;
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
        const QStringList admin{QStringLiteral("--admin-socket"), server.socketPath()};
        const kvtest::ToolRun run =
            kvtest::runTool(QStringList{QStringLiteral("gangbaarheid"), QStringLiteral("--lexicon"), lexicon} + admin, 60000);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(
            run.out.contains(QStringLiteral("test.lex: 12 woordvormen gelezen, 9 tellingen opgeslagen (1 regels overgeslagen).")),
            qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("Zoektabel: 14 woorden")), qPrintable(run.out));

        const kvtest::ToolRun missing = kvtest::runTool(
            QStringList{QStringLiteral("gangbaarheid"), QStringLiteral("--lexicon"), home.filePath(QStringLiteral("geen.lex"))} +
                admin,
            60000);
        QCOMPARE(missing.exitCode, 1);
        QVERIFY(missing.err.contains(QStringLiteral("geen.lex niet lezen")));
    }

    // A lexicon is its file name's source, whatever the name: long, with
    // letters beyond ASCII or a quote; a table made when the column took
    // only short ASCII names takes them too.
    void lexiconNamedAnyway_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("earlierTable");
        QTest::addColumn<QString>("krant");
        QTest::newRow("60 characters") << QString(56, u'l') + QStringLiteral(".lex") << false << QStringLiteral("550");
        QTest::newRow("letters beyond ASCII")
            << QStringLiteral("tellingen-\u00e9\u00e9n-\u0133s.lex") << false << QStringLiteral("550");
        QTest::newRow("a quote") << QStringLiteral("o'brien.lex") << false << QStringLiteral("550");
        // The earlier source's count stays and adds up with the new one's.
        QTest::newRow("earlier table, long name") << QString(56, u'l') + QStringLiteral(".lex") << true << QStringLiteral("1100");
    }
    void lexiconNamedAnyway()
    {
        QFETCH(QString, name);
        QFETCH(bool, earlierTable);
        server.exec(QStringLiteral("DROP TABLE kv.gangbaarheid"));
        if (earlierTable) {
            server.exec(QStringLiteral("CREATE TABLE kv.gangbaarheid (bron VARCHAR(40) CHARACTER SET ascii NOT NULL, "
                                       "vorm VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
                                       "aantal INT UNSIGNED NOT NULL, PRIMARY KEY (vorm, bron)) ENGINE=InnoDB"));
            server.exec(QStringLiteral("INSERT INTO kv.gangbaarheid VALUES ('test.lex', 'krant', 550)"));
        }
        const QString path = home.filePath(name);
        QVERIFY(QFile::copy(lexicon, path));
        const Run run = runTool({QStringLiteral("gangbaarheid"), QStringLiteral("--lexicon"), path});
        QFile::remove(path);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(name + QStringLiteral(": 12 woordvormen gelezen, 9 tellingen opgeslagen")),
                 qPrintable(run.out));
        QCOMPARE(
            server.select(QStringLiteral("SELECT bron, aantal FROM kv.gangbaarheid WHERE vorm = 'wijn' AND bron <> 'test.lex'")),
            (QList<QStringList>{{name, QStringLiteral("40")}}));
        QTEST(server.select(QStringLiteral("SELECT aantal FROM kv.zoekvorm WHERE woord = 'krant'")).at(0).at(0), "krant");
    }

    // A lexicon that is plainly incomplete or none at all is refused with the
    // reason, and the stored counts stay; --allow-fewer takes a short one all
    // the same. Within "all" the refusal is one line and the search table is
    // built with the counts there are.
    void incompleteLexiconKeepsTheCounts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("allowed");
        const QByteArray whole(Lexicon);
        QTest::newRow("cut inside a line") << whole.left(whole.indexOf("wijn") + 2) << QStringLiteral("afgebroken kopie") << true;
        QTest::newRow("less than half the forms")
            << whole.left(whole.indexOf("120 klaar")) << QStringLiteral("minder dan de helft van de 9") << true;
        QTest::newRow("empty") << QByteArray() << QStringLiteral("bevat geen woordtellingen") << false;
        QTest::newRow("a word list") << QByteArray("krant\nklaar\nkaart\n12 wijn\n") << QStringLiteral("lijkt geen lexicon")
                                     << false;
        QTest::newRow("no line break at all") << QByteArray(1 << 20, 'x') << QStringLiteral("bevat geen woordtellingen") << false;
    }
    void incompleteLexiconKeepsTheCounts()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QFETCH(bool, allowed);
        const QString counts = QStringLiteral("SELECT bron, vorm, aantal FROM kv.gangbaarheid ORDER BY vorm");
        const QList<QStringList> before = server.select(counts);
        QCOMPARE(before.size(), 9);
        QTemporaryDir copy;
        const QString path = copy.filePath(QStringLiteral("test.lex"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        const QStringList command{QStringLiteral("gangbaarheid"), QStringLiteral("--lexicon"), path};
        const Run refused = runTool(command);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(reason) && refused.err.contains(QStringLiteral("tellingen blijven staan")),
                 qPrintable(refused.err));
        QCOMPARE(server.select(counts), before);

        std::ostringstream out;
        setup::AdminOptions admin;
        admin.socket = server.socketPath().toStdString();
        setup::setUpWordSearch(admin, path.toStdString(), false, false, out);
        QVERIFY2(QString::fromStdString(out.str()).contains(reason), out.str().c_str());
        QVERIFY2(QString::fromStdString(out.str()).contains(QStringLiteral("Zoektabel: 14 woorden, waarvan 8")),
                 out.str().c_str());
        QCOMPARE(server.select(counts), before);

        const Run insisted = runTool(command + QStringList{QStringLiteral("--allow-fewer")});
        QCOMPARE(insisted.exitCode, allowed ? 0 : 1);
        if (allowed)
            QVERIFY(server.select(counts).size() < before.size());
        else
            QCOMPARE(server.select(counts), before);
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
        SearchEngine engine(db);
        const SearchResult found = engine.search(query(pattern, letters, ij, common));
        QCOMPARE(found.status, SearchResult::Status::Found);
        QTEST(wordsOf(found.hits), "words");
    }

    // The clue with the other parts: only words meeting all of them.
    void clueComposesWithLettersAndSwitches()
    {
        meaningsOfNews();
        WordDatabase db;
        open(db);
        SearchEngine engine(db);
        auto found = [&](Query q) {
            q.clue = QStringLiteral("nieuws");
            return clueWordsOf(engine.search(q).hits);
        };
        QCOMPARE(found(query({}, {}, false, false)), (QStringList{"kraai", "kraan", "krant"}));
        QCOMPARE(found(query({}, {}, false, true)), QStringList{"krant"});
        QCOMPARE(found(query({}, QStringLiteral("TNRAK"))), QStringList{"krant"});
        QCOMPARE(found(query(QStringLiteral("*I"), QStringLiteral("?????"))), QStringList{"kraai"});
        // Words found by a clue show how common they are too; a word the
        // search table does not hold has no bar.
        const std::vector<int> classes = engine.commonnessOf({"krant", "KRAAI", "zoogdier"});
        QVERIFY(classes.at(0) >= Common);
        QCOMPARE(classes.at(1), 1); // counted twice: rare
        QCOMPARE(classes.at(2), -1);
        server.exec(QStringLiteral("DROP TABLE kv.betekenis, kv.betekenis_woord, kv.vertaling"));
    }

    // A clue's hits first, equally strong ones the most common first; then
    // the pattern's other words in grey, so a clue that matches nothing
    // still leaves the best guesses.
    void windowListsThePatternAfterTheClue()
    {
        meaningsOfNews();
        kvtest::ExtendedSearchWindow w;
        QVERIFY(kvtest::activate(&w.window));
        auto* list = w.list();
        auto* result = w.result();
        auto grey = [&](int row) { return list->model()->index(row, 0).data(Qt::ForegroundRole).isValid(); };
        w.pattern()->setFocus();
        QTest::keyClicks(w.pattern(), QStringLiteral("K?A??"));
        QTest::keyClicks(w.clue(), QStringLiteral("nieuws"));
        QTRY_COMPARE(w.words(), (QStringList{"KRANT", "KRAAI", "KRAAN", "KLAAR", "KAART", "KAAIJ", "KLAAS"}));
        QCOMPARE(result->text(),
                 QStringLiteral("3 woorden bij de omschrijving, daarna 4 woorden bij het patroon (grijs). "
                                "De gegevens voor omschrijvingen ontbreken (voer 'kwisvinder-setup "
                                "omschrijvingen' uit)."));
        for (int row = 0; row < 7; ++row)
            QCOMPARE(grey(row), row >= 3);
        QCOMPARE(list->model()->index(0, 1).data().toString(), QStringLiteral("nieuws op papier"));

        w.clue()->clear();
        QTest::keyClicks(w.clue(), QStringLiteral("gletsjer"));
        QTRY_COMPARE(w.words(), (QStringList{"KRANT", "KLAAR", "KAART", "KRAAI", "KAAIJ", "KLAAS", "KRAAN"}));
        QVERIFY(result->text().startsWith(
            QStringLiteral("Geen woorden bij de omschrijving; wel 7 woorden bij het patroon (grijs), de gangbaarste eerst.")));
        for (int row = 0; row < 7; ++row)
            QVERIFY(grey(row));
        server.exec(QStringLiteral("DROP TABLE kv.betekenis, kv.betekenis_woord, kv.vertaling"));
    }

    // The clue's statements go out on the window's own connection like the
    // pattern's: a clue held up by a lock on the meaning table leaves the
    // window running, and once the lock goes the clue's ranking and the
    // grey pattern rows arrive.
    void clueSearchWaitsWithoutHoldingTheWindow()
    {
        meaningsOfNews();
        const QString lockWait = server.select(QStringLiteral("SELECT @@GLOBAL.lock_wait_timeout")).at(0).at(0);
        // A search that blocked the window would end here, not hang the suite.
        server.exec(QStringLiteral("SET GLOBAL lock_wait_timeout = 20"));
        const auto restore = qScopeGuard([&] { server.exec(QStringLiteral("SET GLOBAL lock_wait_timeout = %1").arg(lockWait)); });
        const auto locker = server.rootConnection();
        QVERIFY(locker->query("LOCK TABLES betekenis_woord WRITE"));
        const auto unlock = qScopeGuard([&] { locker->query("UNLOCK TABLES"); });
        const auto waiting = [this] {
            return server.select(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST "
                                                "WHERE USER = 'puzzelaar' AND INFO LIKE '%betekenis_woord%'"));
        };

        kvtest::ExtendedSearchWindow w;
        QTest::keyClicks(w.pattern(), QStringLiteral("K?A??"));
        QTest::keyClicks(w.clue(), QStringLiteral("nieuws"));
        QTRY_COMPARE(waiting().size(), 1);
        QCOMPARE(w.list()->model()->rowCount(), 0);

        QVERIFY(locker->query("UNLOCK TABLES"));
        QTRY_COMPARE(w.words(), (QStringList{"KRANT", "KRAAI", "KRAAN", "KLAAR", "KAART", "KAAIJ", "KLAAS"}));
        for (int row = 0; row < 7; ++row)
            QCOMPARE(w.list()->model()->index(row, 0).data(Qt::ForegroundRole).isValid(), row >= 3);
        server.exec(QStringLiteral("DROP TABLE kv.betekenis, kv.betekenis_woord, kv.vertaling"));
    }

    // An add in maintenance mode gives the word its row, with its count;
    // without the search table the add still stores the word.
    void addKeepsTheTableCurrent()
    {
        WordDatabase db;
        db.setAlsoOnAdd(searchFormInsert); // as start-up wires it
        open(db);
        QVERIFY(db.addWord("kwark", "5").ok());
        SearchEngine search(db);
        const SearchResult found = search.search(query({}, QStringLiteral("KRAWK")));
        QCOMPARE(wordsOf(found.hits), QStringList{"kwark"});
        QCOMPARE(found.hits.at(0).count, 9u);
        QVERIFY(db.addWord("zijn", "4").ok());
        QCOMPARE(wordsOf(search.search(query(QStringLiteral("Z?N"), {}, true)).hits), QStringList{"zijn"});

        server.exec(QStringLiteral("DROP TABLE kv.zoekvorm"));
        QVERIFY(db.addWord("kwast", "5").ok());
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.kvls WHERE woord = 'kwast'")).at(0).at(0),
                 QStringLiteral("1"));
        QVERIFY(search.search(query(QStringLiteral("K*"))).searchTableMissing);
        QCOMPARE(search.commonnessOf({"kwast"}), std::vector<int>{-1});
        QVERIFY(db.isConnected());
    }

    void windowDrivenWithKeys()
    {
        kvtest::ExtendedSearchWindow w;
        QVERIFY(kvtest::activate(&w.window));
        auto* pattern = w.pattern();
        auto* letters = w.letters();
        auto* ij = w.ijOneBox();
        auto* common = w.commonOnly();
        auto* list = w.list();
        auto* result = w.result();
        QVERIFY(!ij->isChecked());
        pattern->setFocus();

        QTest::keyClicks(pattern, QStringLiteral("K?A??"));
        QTRY_COMPARE(w.words(), (QStringList{"KRANT", "KLAAR", "KAART", "KRAAI", "KAAIJ", "KLAAS", "KRAAN"}));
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
        QTRY_COMPARE(w.words(), (QStringList{"KRANT", "KLAAR", "KAART"}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
        QTRY_VERIFY(!common->isChecked());

        // Alt+I: IJ in one box, and the switch is kept.
        pattern->clear();
        QTest::keyClicks(pattern, QStringLiteral("W?N"));
        QTRY_COMPARE(w.words(), (QStringList{"WIN", "WAN"}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
        QTRY_VERIFY(ij->isChecked());
        QTRY_COMPARE(w.words(), (QStringList{"WIJN", "WIN", "WAN"}));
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
        QTRY_COMPARE(w.words(), QStringList{"KRANT"});
        letters->clear();
        QTest::keyClicks(letters, QStringLiteral("kr3nt"));
        QTRY_VERIFY(result->text().startsWith(QStringLiteral("Bij Letters horen alleen letters")));
        QCOMPARE(list->model()->rowCount(), 0);

        // A new window starts as the last one was left.
        TUitgebreidZoeken again(w.engine);
        QVERIFY(child<QCheckBox>(again, QStringLiteral("IJEenVakje"))->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
        QTRY_VERIFY(!ij->isChecked());
        QVERIFY(!readIjOneBox());
    }

    void wordStoredInSeveralSpellingsListedOnce_data()
    {
        QTest::addColumn<bool>("searchTable");
        QTest::newRow("search table") << true;
        QTest::newRow("without it, the main window's statement") << false;
    }
    // wan, Wan and WAN are three rows of the word table and one word to the
    // puzzler: our list shows it once, the main window's list one line a row.
    void wordStoredInSeveralSpellingsListedOnce()
    {
        QFETCH(bool, searchTable);
        server.insertWords({QStringLiteral("Wan"), QStringLiteral("WAN"), QStringLiteral("Win")});
        const auto c = server.rootConnection();
        setup::ConnectionSession session(*c);
        setup::buildSearchForms(session);
        if (!searchTable)
            server.exec(QStringLiteral("DROP TABLE kv.zoekvorm"));

        kvtest::ExtendedSearchWindow w;
        QTest::keyClicks(w.pattern(), QStringLiteral("W?N"));
        QTRY_VERIFY(w.result()->text().startsWith(QStringLiteral("2 woorden gevonden.")));
        QStringList words = w.words();
        words.sort();
        QCOMPARE(words, (QStringList{"WAN", "WIN"}));

        WordDatabase db;
        open(db);
        WordList listed;
        QVERIFY(db.search("W_N", listed).ok());
        QStringList lines;
        for (std::size_t i = 0; i < listed.size(); ++i)
            lines << QString::fromStdString(std::string(listed.at(i)));
        lines.sort();
        QCOMPARE(lines, (QStringList{"WAN", "WAN", "WAN", "WIN", "WIN"}));
    }

    void windowSaysWhenTheHiveIsDamaged_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("line");
        const QByteArray head = "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters\\mySQL]\n";
        QTest::newRow("empty") << QByteArray("") << 1;
        QTest::newRow("garbage") << QByteArray("\x7f"
                                               "ELF\x02\x01\x01\0\0\0garbage\n",
                                               18)
                                 << 1;
        QTest::newRow("cut off in its last line") << QByteArray(head + "\"Configuratie\"=\"1\"\n\"Naam1\"=\"Hi") << 5;
        QTest::newRow("value line without =") << QByteArray(head + "\"Configuratie\"\n") << 4;
    }
    // Typing into the window with a hive that cannot be read: the window
    // says so in its line, as the main window does in its box, and goes on.
    void windowSaysWhenTheHiveIsDamaged()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, line);
        const auto writeHive = [this](const QByteArray& bytes) {
            QFile file(hive);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        };
        QFile file(hive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray good = file.readAll();
        const auto restore = qScopeGuard([&] { writeHive(good); });
        writeHive(content);

        kvtest::ExtendedSearchWindow w;
        const QString unreadable = QStringLiteral("Registerbestand '%1' is onleesbaar (regel %2).").arg(hive).arg(line);
        QTest::keyClicks(w.pattern(), QStringLiteral("K?A??"));
        QTRY_COMPARE(w.result()->text(), unreadable);
        QCOMPARE(w.list()->model()->rowCount(), 0);
        // Enter searches at once, the switches search too: each says it again.
        w.result()->clear();
        QTest::keyClick(w.pattern(), Qt::Key_Return);
        QCOMPARE(w.result()->text(), unreadable);
        w.result()->clear();
        w.commonOnly()->click();
        QTRY_COMPARE(w.result()->text(), unreadable);
        // Mended, the next key finds the words.
        writeHive(good);
        QTest::keyClick(w.pattern(), Qt::Key_Backspace);
        QTest::keyClick(w.pattern(), Qt::Key_T);
        QTRY_COMPARE(w.words(), (QStringList{"KRANT", "KAART"}));
    }

    // The server frozen while the user types: every key is taken at once,
    // the search ends by its deadline with what happened, and once the
    // server is back the next key finds the words.
    void windowTakesKeysWhileTheServerIsPaused()
    {
        kvtest::ExtendedSearchWindow w;
        ConnectParams params;
        params.deadline = std::chrono::milliseconds(3000);
        w.database.setConnectParams(params);
        QTest::keyClicks(w.pattern(), QStringLiteral("K?A??"));
        QTRY_COMPARE(w.list()->model()->rowCount(), 7);

        server.pause();
        const auto resume = qScopeGuard([this] { server.resume(); });
        EventLoopGaps gaps;
        QElapsedTimer typing;
        typing.start();
        // Each key after the typing pause: the first waits on the open
        // connection, the next ones on connections the server never greets.
        for (const char* key : {"\b", "T", "\b", "N"}) {
            if (*key == '\b')
                QTest::keyClick(w.pattern(), Qt::Key_Backspace);
            else
                QTest::keyClicks(w.pattern(), QString::fromLatin1(key));
            QTest::qWait(TUitgebreidZoeken::TypingPauseMs + 150);
        }
        const qint64 typed = typing.elapsed();
        QCOMPARE(w.pattern()->text(), QStringLiteral("K?A?N"));
        qInfo("server paused: longest wait for a key %lld ms over %lld ms of typing", gaps.worstMs(), typed);
        QVERIFY2(gaps.worstMs() < 1000, qPrintable(QString::number(gaps.worstMs())));
        QTRY_COMPARE_WITH_TIMEOUT(w.result()->text(), SearchDriver::noAnswer(params.deadline), 6000);
        QCOMPARE(w.list()->model()->rowCount(), 0);

        server.resume();
        QTest::keyClick(w.pattern(), Qt::Key_Backspace);
        QTest::keyClicks(w.pattern(), QStringLiteral("T"));
        QTRY_COMPARE_WITH_TIMEOUT(w.words(), (QStringList{"KRANT", "KAART"}), 10000);
    }

    // A search made stale by the next key is stopped on the server, not
    // left running there: its statement, held by a lock, is gone from the
    // process list once the newer one waits.
    void staleSearchIsKilledOnTheServer()
    {
        const auto locker = server.rootConnection();
        QVERIFY(locker->query("LOCK TABLES zoekvorm WRITE"));
        const auto unlock = qScopeGuard([&] { locker->query("UNLOCK TABLES"); });
        const auto waiting = [this] {
            return server.select(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST "
                                                "WHERE USER = 'puzzelaar' AND INFO LIKE '%zoekvorm%'"));
        };

        kvtest::ExtendedSearchWindow w;
        QTest::keyClicks(w.pattern(), QStringLiteral("K?A??"));
        QTRY_COMPARE(waiting().size(), 1);
        const QString stale = waiting().at(0).at(0);
        QTest::keyClick(w.pattern(), Qt::Key_Backspace);
        QTest::keyClicks(w.pattern(), QStringLiteral("T"));
        QTRY_VERIFY(waiting().size() == 1 && waiting().at(0).at(0) != stale);
        QCOMPARE(server.select(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE ID = %1").arg(stale)).size(),
                 0);
        QVERIFY(locker->query("UNLOCK TABLES"));
        QTRY_COMPARE(w.words(), (QStringList{"KRANT", "KAART"}));
    }

    // One deadline for the whole search: two statements answered in 1.2 s
    // each end a search of 2 s, where a deadline per statement never would;
    // a key typed meanwhile drops it instead of queueing behind it.
    void oneDeadlineCoversTheWholeSearch()
    {
        FakeMySqlServer::Script script;
        script.onStatement = [](const std::string& statement) {
            FakeMySqlServer::Answer answer;
            // Nothing waits in the search table's queue: no catch-up first.
            if (statement.find("zoekvorm_wachtrij") != std::string::npos)
                return answer;
            if (statement.starts_with("SELECT")) {
                answer.kind = FakeMySqlServer::Answer::Kind::Rows;
                answer.rows = {{"wan", "5"}};
                answer.rowDelay = std::chrono::milliseconds(1200);
            }
            return answer;
        };
        FakeMySqlServer fake(script);
        // What the search sent, its look at the queue aside.
        const auto searched = [&fake] {
            std::vector<std::string> sent;
            for (const std::string& statement : fake.statements())
                if (statement.find("zoekvorm_wachtrij") == std::string::npos)
                    sent.push_back(statement);
            return sent;
        };
        kvtest::ExtendedSearchWindow w;
        w.database.setLogin({"127.0.0.1", "puzzelaar", "geheim"});
        ConnectParams params;
        params.port = fake.port();
        params.deadline = std::chrono::milliseconds(2000);
        w.database.setConnectParams(params);

        QElapsedTimer clock;
        QTest::keyClicks(w.pattern(), QStringLiteral("W?N"));
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(w.result()->text(), SearchDriver::noAnswer(params.deadline), 8000);
        const qint64 took = clock.elapsed();
        qInfo("a search of two slow statements stopped after %lld ms", took);
        QCOMPARE(searched().size(), std::size_t(2)); // the words, then their meanings

        // The next search starts by killing the dropped one's statement; a
        // key during it drops it in turn, instead of queueing behind it.
        w.result()->clear();
        QTest::keyClick(w.pattern(), Qt::Key_Backspace);
        QTRY_COMPARE(searched().size(), std::size_t(4));
        QTest::keyClicks(w.pattern(), QStringLiteral("N"));
        QTRY_COMPARE_WITH_TIMEOUT(w.result()->text(), SearchDriver::noAnswer(params.deadline), 8000);
        const std::vector<std::string> sent = searched();
        QCOMPARE(sent.at(2), std::string("KILL 1"));
        QVERIFY(sent.at(3).starts_with("SELECT"));
        QCOMPARE(sent.at(4), std::string("KILL 2"));
        QCOMPARE(fake.connections(), 3);
    }

    void windowSaysWhenTheSearchTableIsMissing()
    {
        server.exec(QStringLiteral("DROP TABLE kv.zoekvorm"));
        kvtest::ExtendedSearchWindow w;
        auto* pattern = w.pattern();
        auto* result = w.result();
        auto* list = w.list();
        // The pattern alone: the main window's words, and a line on the table.
        QTest::keyClicks(pattern, QStringLiteral("K?A??"));
        QTRY_VERIFY(result->text().contains(QStringLiteral("De zoektabel ontbreekt")));
        QVERIFY(result->text().startsWith(QStringLiteral("7 woorden gevonden.")));
        QCOMPARE(list->model()->rowCount(), 7);
        // Letters need the table.
        QTest::keyClicks(w.letters(), QStringLiteral("tnrak"));
        QTRY_COMPARE(result->text(),
                     QStringLiteral("De zoektabel ontbreekt in de database (voer 'kwisvinder-setup gangbaarheid' uit)."));
        QCOMPARE(list->model()->rowCount(), 0);
    }
};

QTEST_MAIN(TestWordSearch)
#include "tst_wordsearch.moc"
