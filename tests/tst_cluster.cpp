// SPDX-License-Identifier: GPL-3.0-or-later
// A club's shared word server as a three-node Galera cluster with TLS: the
// setup tool from a desk against one node, the program on each node, a word
// added on one and found on another, two maintainers adding the same word on
// two nodes at once, a node that stops or takes no statements mid-session,
// and an earlier setup's table converted on the cluster.
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QtTest>

#include <barrier>
#include <thread>

#include "db/worddatabase.h"
#include "engine/wordquery.h"
#include "tests/support/dictdfixture.h"
#include "tests/support/extendedsearchdriver.h"
#include "tests/support/galeracluster.h"
#include "tests/support/mainwindowdriver.h"
#include "tests/support/setuptool.h"
#include "tests/support/testcertificates.h"
#include "tests/support/widgettest.h"

using kvtest::child;
using kvtest::column;

namespace {

// Among them words the table's collation counts as equal ("Bob", "bob"),
// which the search lists in the order they were stored.
const QByteArray WordList = "bob\nBob\nBOB\nideeën\nideeen\nidee\ncafé\ncafe\nkaas\nkraan\nkrant\nklaar\nzeilboot\n";
const QByteArray Lexicon = "500 kaas N\n300 krant N\n20 kraan N\n7 zeilboot N\n";
const kvtest::Dictionary Meanings{QStringLiteral("nld-spa"),
                                  {{"krant",
                                    "krant /kr\u02c8\u0251nt/ <n>\nperi\u00f3dico, diario\n"
                                    "1. gedrukt blad met nieuws\n"}}};

// The tables the setup makes, each read whole, in an order of its own key.
const QStringList TableContents{
    QStringLiteral("SELECT id, HEX(woord), lengte, dubbel FROM kv.kvls ORDER BY id"),
    QStringLiteral("SELECT HEX(woord), vorm, aantal FROM kv.zoekvorm ORDER BY vorm, woord"),
    QStringLiteral("SELECT bron, vorm, aantal FROM kv.gangbaarheid ORDER BY vorm, bron"),
    QStringLiteral("SELECT woord, nr, tekst FROM kv.betekenis ORDER BY woord, nr, tekst"),
    QStringLiteral("SELECT token, woord, nr FROM kv.betekenis_woord ORDER BY token, woord, nr"),
    QStringLiteral("SELECT woord, taal, vertaling FROM kv.vertaling ORDER BY woord, taal, vertaling"),
    QStringLiteral("SELECT User, Host FROM mysql.user WHERE User = 'kwisvinder'"),
};

} // namespace

class TestCluster : public QObject {
    Q_OBJECT

    GaleraCluster cluster;
    TestCertificates certificates;
    QTemporaryDir home;
    kvtest::MessageRecorder messages;
    // The program's account as the setup tool stored it.
    QString user;
    QString password;

    QString file(const QString& name, const QByteArray& content) const
    {
        QFile f(home.filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(f.fileName()));
        return f.fileName();
    }
    QString hive() const { return home.filePath(QStringLiteral("registry.reg")); }

    // Configuration n for node n - 1, checked by the test CA; active.
    void useNode(int active) const
    {
        QList<PrivateServer::StoredConfiguration> configurations;
        for (int i = 0; i < cluster.size(); ++i)
            configurations.append({QString::number(i + 1),
                                   QStringLiteral("Knooppunt %1").arg(i + 1),
                                   cluster.address(i),
                                   user,
                                   password,
                                   {{QStringLiteral("CABestand"), certificates.caFile()}}});
        PrivateServer::writeConfigurationHive(hive(), QString::number(active + 1), configurations);
    }

    // Each node's rows of the statement, once every node has applied all.
    QList<QList<QStringList>> everyNode(const QString& sql)
    {
        cluster.waitUntilSynced();
        QList<QList<QStringList>> all;
        for (int i = 0; i < cluster.size(); ++i)
            all << cluster.node(i).select(sql);
        return all;
    }

    static bool allEqual(const QList<QList<QStringList>>& all)
    {
        return std::all_of(all.begin(), all.end(), [&](const QList<QStringList>& rows) { return rows == all.first(); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        QStringList names;
        for (int i = 0; i < cluster.size(); ++i)
            names << cluster.address(i);
        cluster.addServerArguments(TestCertificates::serverArguments(certificates.issue(QStringLiteral("knoop"), names)));
        // As strict as Galera's advice: a table without a primary key is refused.
        cluster.addServerArguments({QStringLiteral("--innodb-force-primary-key=ON")});
        QElapsedTimer timer;
        timer.start();
        cluster.start();
        qInfo("cluster of %d nodes started in %lld ms", cluster.size(), timer.elapsed());
        qputenv("KWISVINDER_REGISTRY", QFile::encodeName(hive()));
    }

    void init() { messages.shown.clear(); }

    // The setup tool at a desk against the first node, over TLS checked by
    // the CA: everything it makes is on every node, and the configuration it
    // writes lets the program in.
    void setupAllOnOneNode()
    {
        QDir().mkpath(home.filePath(QStringLiteral("dictd")));
        kvtest::writeDictionary(home.filePath(QStringLiteral("dictd")), Meanings);
        const kvtest::ToolRun run = kvtest::runTool({QStringLiteral("all"),
                                                     QStringLiteral("--words"),
                                                     file(QStringLiteral("woorden.txt"), WordList),
                                                     QStringLiteral("--dir"),
                                                     home.filePath(QStringLiteral("dictd")),
                                                     QStringLiteral("--lexicon"),
                                                     file(QStringLiteral("tellingen.lex"), Lexicon),
                                                     QStringLiteral("--hive"),
                                                     hive(),
                                                     QStringLiteral("--ca"),
                                                     certificates.caFile(),
                                                     QStringLiteral("--admin-host"),
                                                     cluster.address(0),
                                                     QStringLiteral("--admin-port"),
                                                     QString::number(cluster.port()),
                                                     QStringLiteral("--admin-ca"),
                                                     certificates.caFile(),
                                                     QStringLiteral("--admin-user"),
                                                     GaleraCluster::Admin,
                                                     QStringLiteral("--admin-password-file"),
                                                     file(QStringLiteral("beheer.txt"), GaleraCluster::AdminPassword.toUtf8())});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("Controle: aanmelden als kwisvinder lukt; de woordentabel telt 13 woorden.")),
                 qPrintable(run.out));

        for (const QString& sql : TableContents) {
            const QList<QList<QStringList>> rows = everyNode(sql);
            QVERIFY2(!rows.first().isEmpty(), qPrintable(sql));
            QVERIFY2(allEqual(rows), qPrintable(sql));
        }

        const kv::ConnectionSettings stored = [] {
            kv::ConnectionSettings s;
            kv::ReadConfiguration("1", s.host, s.user, s.password, &s.server);
            return s;
        }();
        QCOMPARE(QString::fromStdString(stored.host), cluster.address(0));
        QCOMPARE(QString::fromStdString(stored.server.caFile), certificates.caFile());
        user = QString::fromStdString(stored.user);
        password = QString::fromStdString(stored.password);
    }

    // The same words in the same order from every node, words the
    // collation counts as equal included.
    void everyNodeListsTheSameWordsInOrder_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("letters");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("equal but for case") << QStringLiteral("3") << QStringList{QStringLiteral("B")}
                                            << QStringList{QStringLiteral("BOB"), QStringLiteral("BOB"), QStringLiteral("BOB")};
        QTest::newRow("equal but for accents") << QStringLiteral("6") << QStringList{QStringLiteral("I")}
                                               << QStringList{QString::fromUtf8("IDEE\xC3\xABN"), QStringLiteral("IDEEEN")};
        QTest::newRow("one letter known") << QStringLiteral("5") << QStringList{QStringLiteral("K")}
                                          << QStringList{QStringLiteral("KLAAR"), QStringLiteral("KRAAN"),
                                                         QStringLiteral("KRANT")};
    }
    void everyNodeListsTheSameWordsInOrder()
    {
        QFETCH(QString, count);
        QFETCH(QStringList, letters);
        QFETCH(QStringList, listed);
        for (int i = 0; i < cluster.size(); ++i) {
            useNode(i);
            kvtest::ProgramWindows w;
            QCOMPARE(w.found(count, letters), listed);
        }
        QVERIFY(messages.shown.isEmpty());
    }

    // In maintenance mode on the third node; found on the first by both
    // windows.
    void wordAddedOnOneNodeIsFoundOnAnother()
    {
        useNode(2);
        {
            kvtest::ProgramWindows w({QStringLiteral("kv"), QStringLiteral("bever")});
            w.main.Toevoegenindatabase1Click();
            QVERIFY(kvtest::activate(&w.add));
            kvtest::type(child<QLineEdit>(w.add, QStringLiteral("addWoordEb")), QStringLiteral("zeilschip"));
            QTest::mouseClick(child(w.add, QStringLiteral("VoegToeBt")), Qt::LeftButton);
            QVERIFY(messages.shown.isEmpty());
        }
        cluster.waitUntilSynced();

        useNode(0);
        kvtest::ProgramWindows w;
        QCOMPARE(w.found(QStringLiteral("9"), {QStringLiteral("Z")}), QStringList{QStringLiteral("ZEILSCHIP")});
        kvtest::ExtendedSearchWindow extended;
        QVERIFY(kvtest::activate(&extended.window));
        QTest::keyClicks(extended.pattern(), QStringLiteral("ZEIL*"));
        QTRY_COMPARE(extended.words(), (QStringList{QStringLiteral("ZEILBOOT"), QStringLiteral("ZEILSCHIP")}));
        QVERIFY(messages.shown.isEmpty());
    }

    // Two maintainers, one on the first node and one on the second, add the
    // same words at the same moments: each word is stored once, everywhere,
    // and the one the cluster refused is told so. With the servers retrying
    // a refused add themselves, or leaving that to the program.
    void sameWordOnTwoNodesAtOnce_data()
    {
        QTest::addColumn<bool>("serverRetries");
        QTest::newRow("servers retry") << true;
        QTest::newRow("program retries") << false;
    }
    void sameWordOnTwoNodesAtOnce()
    {
        QFETCH(bool, serverRetries);
        for (int i = 0; i < 2; ++i)
            cluster.node(i).exec(QStringLiteral("SET GLOBAL wsrep_retry_autocommit = %1").arg(serverRetries ? 1 : 0));
        const QString prefix = serverRetries ? QStringLiteral("bd") : QStringLiteral("pr");
        QStringList words;
        for (int n = 0; n < 20; ++n)
            words << prefix + QString(QChar(u'a' + n)) + QStringLiteral("woord");

        kv::WordDatabase maintainers[2];
        for (int i = 0; i < 2; ++i) {
            maintainers[i].setLogin({cluster.address(i).toStdString(), user.toStdString(), password.toStdString()});
            maintainers[i].setAlsoOnAdd(kv::searchFormInsert);
            QCOMPARE(maintainers[i].OpenDatabase(), kv::WordDatabase::OpenResult::Connected);
        }
        // What the two servers refused at certification: adds that met.
        auto conflicts = [this] {
            return cluster.status(0, QStringLiteral("wsrep_local_cert_failures")).toLongLong() +
                cluster.status(1, QStringLiteral("wsrep_local_cert_failures")).toLongLong();
        };
        const qint64 conflictsBefore = conflicts();

        std::vector<kv::Outcome> outcomes[2];
        std::barrier together(2);
        auto maintainer = [&](int i) {
            for (const QString& word : words) {
                together.arrive_and_wait();
                outcomes[i].push_back(maintainers[i].addWord(word.toStdString(), std::to_string(word.size())));
            }
        };
        std::thread first(maintainer, 0);
        std::thread second(maintainer, 1);
        first.join();
        second.join();

        int secondWon = 0;
        for (int n = 0; n < words.size(); ++n) {
            const kv::Outcome& a = outcomes[0][static_cast<std::size_t>(n)];
            const kv::Outcome& b = outcomes[1][static_cast<std::size_t>(n)];
            QVERIFY2(a.ok() != b.ok(), qPrintable(words[n]));
            const kv::Outcome& loser = a.ok() ? b : a;
            QVERIFY2(QString::fromStdString(loser.errorText).startsWith(QStringLiteral("Dat woord staat al in de woordentabel")),
                     loser.errorText.c_str());
            secondWon += b.ok() ? 1 : 0;
        }
        const qint64 met = conflicts() - conflictsBefore;
        qInfo("%lld of %lld adds met the other's at the same moment in the cluster; the second node's won %d", met,
              qint64(words.size()), secondWon);

        const QString stored = QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT BINARY woord) FROM kv.%1 WHERE woord LIKE '%2%'");
        for (const QString& table : {QStringLiteral("kvls"), QStringLiteral("zoekvorm")}) {
            const QList<QList<QStringList>> rows = everyNode(stored.arg(table, prefix));
            QVERIFY(allEqual(rows));
            QCOMPARE(rows.first(), (QList<QStringList>{{QString::number(words.size()), QString::number(words.size())}}));
        }
        for (int i = 0; i < 2; ++i)
            cluster.node(i).exec(QStringLiteral("SET GLOBAL wsrep_retry_autocommit = 1"));
    }

    // The node a user searches on stops: said as for any server, and once
    // another configuration is picked in Opties, searching goes on there.
    void nodeStoppedMidSession()
    {
        useNode(1);
        kvtest::ProgramWindows w;
        const QStringList krant{QStringLiteral("KLAAR"), QStringLiteral("KRAAN"), QStringLiteral("KRANT")};
        QCOMPARE(w.found(QStringLiteral("5"), {QStringLiteral("K")}), krant);

        cluster.stopNode(1);
        QCOMPARE(w.found(QStringLiteral("5"), {QStringLiteral("K")}), QStringList());
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown[0].text.startsWith(QStringLiteral("Het zoeken is mislukt!\n")),
                 qPrintable(messages.shown[0].text));
        w.searchAgain();
        QCOMPARE(messages.shown.size(), 2);
        QCOMPARE(messages.shown[1].text, QStringLiteral("Kan de mySQL server niet vinden!"));

        QVERIFY(w.chooseConfiguration(1));
        QCOMPARE(w.found(QStringLiteral("5"), {QStringLiteral("K")}), krant);
        QCOMPARE(messages.shown.size(), 2);

        // Back in the cluster, it has caught up.
        cluster.startNode(1);
        QCOMPARE(everyNode(TableContents.first()).at(1), everyNode(TableContents.first()).at(0));
    }

    // A node that is up but takes no statements (cut off from the others,
    // or not caught up): said in Dutch, and another node picked in Opties
    // takes over.
    void nodeThatTakesNoStatements()
    {
        useNode(1);
        kvtest::ProgramWindows w;
        QCOMPARE(w.found(QStringLiteral("3"), {QStringLiteral("B")}).size(), 3);
        cluster.node(1).exec(QStringLiteral("SET GLOBAL wsrep_reject_queries = ALL"));
        QCOMPARE(w.found(QStringLiteral("3"), {QStringLiteral("B")}), QStringList());
        cluster.node(1).exec(QStringLiteral("SET GLOBAL wsrep_reject_queries = NONE"));
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown[0].text.startsWith(
                     QStringLiteral("Het zoeken is mislukt!\nDeze server hoort bij een cluster en neemt nu geen opdrachten aan")),
                 qPrintable(messages.shown[0].text));

        cluster.node(1).exec(QStringLiteral("SET GLOBAL wsrep_reject_queries = ALL"));
        QVERIFY(w.chooseConfiguration(3));
        QCOMPARE(w.found(QStringLiteral("3"), {QStringLiteral("B")}).size(), 3);
        cluster.node(1).exec(QStringLiteral("SET GLOBAL wsrep_reject_queries = NONE"));
        QCOMPARE(messages.shown.size(), 1);
    }

    // An earlier setup's table, filled on all three nodes, converted through
    // the second: every node numbers the rows alike, and then refuses a word
    // twice.
    void earlierTableConvertedOnTheCluster()
    {
        // Such a table comes from before the cluster was strict.
        auto strict = [this](bool on) {
            for (int i = 0; i < cluster.size(); ++i)
                cluster.node(i).exec(QStringLiteral("SET GLOBAL innodb_force_primary_key = %1").arg(on ? 1 : 0));
        };
        strict(false);
        cluster.node(0).exec(QStringLiteral("DROP TABLE kv.kvls"));
        cluster.node(0).exec(QStringLiteral(
            "CREATE TABLE kv.kvls (woord VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NULL, "
            "lengte VARCHAR(3) NULL, veld3 VARCHAR(50) NULL, veld4 VARCHAR(50) NULL, veld5 VARCHAR(50) NULL, "
            "veld6 VARCHAR(50) NULL, veld7 VARCHAR(50) NULL, KEY woord (woord, lengte, veld3, veld4, veld5, veld6, veld7)) "
            "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci"));
        cluster.waitUntilSynced();
        strict(true);
        auto insert = [](const QString& word) {
            return QStringLiteral("INSERT INTO kv.kvls VALUES ('%1','%2','null','null','null','null','null')")
                .arg(word)
                .arg(word.size());
        };
        const QStringList words{QStringLiteral("kaas"),   QStringLiteral("kaas"), QStringLiteral("ideeën"),
                                QStringLiteral("ideeen"), QStringLiteral("Bob"),  QStringLiteral("bob")};
        for (int n = 0; n < 4; ++n)
            cluster.node(n % cluster.size()).exec(insert(words[n]));
        // "Bob" goes in on the second node before "bob" on the first, and is
        // committed after it: each node then holds the two in another order,
        // as two maintainers' words stored at about the same time may be.
        kv::Connection second;
        QVERIFY(second.connect(cluster.node(1).rootParams()));
        QVERIFY(second.query("START TRANSACTION"));
        QVERIFY(second.query(insert(words[4]).toStdString()));
        cluster.node(0).exec(insert(words[5]));
        cluster.waitUntilSynced();
        QVERIFY(second.query("COMMIT"));
        cluster.waitUntilSynced();

        const kvtest::ToolRun run = kvtest::runTool(
            {QStringLiteral("omzetten"), QStringLiteral("--admin-host"), cluster.address(1), QStringLiteral("--admin-port"),
             QString::number(cluster.port()), QStringLiteral("--admin-user"), GaleraCluster::Admin,
             QStringLiteral("--admin-password-file"), file(QStringLiteral("beheer.txt"), GaleraCluster::AdminPassword.toUtf8())});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("6 woorden, alle behouden")), qPrintable(run.out));

        const QList<QList<QStringList>> rows = everyNode(TableContents.first());
        QVERIFY(allEqual(rows));
        QCOMPARE(rows.first().size(), words.size());
        kv::WordDatabase maintainer;
        maintainer.setLogin({cluster.address(2).toStdString(), user.toStdString(), password.toStdString()});
        QCOMPARE(maintainer.OpenDatabase(), kv::WordDatabase::OpenResult::Connected);
        QVERIFY(!maintainer.addWord("kaas", "4").ok());
        QVERIFY(maintainer.addWord("Kaas", "4").ok());
        QVERIFY(allEqual(everyNode(TableContents.first())));
    }
};

QTEST_MAIN(TestCluster)
#include "tst_cluster.moc"
