// SPDX-License-Identifier: GPL-3.0-or-later
// The search table of "Uitgebreid zoeken" in step with the word table on a
// private server: every word in kvls is found by the window whoever wrote it,
// also while the setup builds the table anew, and a build stopped at once
// (kill -9) leaves the old table or none, never one half built.
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <sstream>

#include "db/statements.h"
#include "db/worddatabase.h"
#include "engine/search.h"
#include "platform/messagebox.h"
#include "setup/provision.h"
#include "tests/support/extendedsearchdriver.h"
#include "tests/support/privateserver.h"

using namespace kv;

namespace {

const QStringList TableWords{QStringLiteral("krant"), QStringLiteral("kraan"), QStringLiteral("klaar"),
                             QStringLiteral("kaart"), QStringLiteral("kwast"), QStringLiteral("Klaas")};

} // namespace

class TestSearchTable : public QObject {
    Q_OBJECT

    PrivateServer server;
    QTemporaryDir home;

    QStringList admin() const { return {QStringLiteral("--admin-socket"), server.socketPath()}; }

    // The built tool, as root runs it.
    int runTool(const QStringList& arguments)
    {
        QProcess tool;
        tool.start(QStringLiteral(KV_SETUP_TOOL), arguments + admin());
        if (!tool.waitForFinished(120000))
            tool.kill();
        tool.waitForFinished();
        if (tool.exitCode() != 0)
            qWarning("%s", tool.readAllStandardError().constData());
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    // kvls as the setup makes it (the queue and its triggers with it), the
    // program's account with the rights the setup gives, these words and
    // extra ones ("w1", "w2", ...) to make a build take a while.
    void freshTables(int extra = 0)
    {
        server.exec(QStringLiteral("DROP DATABASE IF EXISTS kv"));
        setup::AdminOptions root;
        root.socket = server.socketPath().toStdString();
        std::ostringstream out;
        setup::setUpDatabase(root, "puzzelaar", "geheim", true, out);
        server.insertWords(TableWords);
        if (extra)
            server.exec(QStringLiteral("INSERT INTO kv.kvls SELECT CONCAT('w', seq), CHAR_LENGTH(CONCAT('w', seq)), 'null', "
                                       "'null', 'null', 'null', 'null' FROM kv.seq_1_to_%1")
                            .arg(extra));
    }

    // gangbaarheid with a small lexicon of its own: the table is built.
    QStringList buildArguments() const
    {
        return {QStringLiteral("gangbaarheid"), QStringLiteral("--lexicon"), home.filePath(QStringLiteral("klein.lex"))};
    }
    int build() { return runTool(buildArguments()); }

    // True while a build started by the tool reads kvls no more and fills
    // the new table.
    bool buildIsFilling()
    {
        return server
                   .select(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                                          "'INSERT INTO zoekvorm_nieuw%'"))
                   .at(0)
                   .at(0) != QLatin1String("0");
    }

    bool newTableIsThere() { return !server.select(QStringLiteral("SHOW TABLES FROM kv LIKE 'zoekvorm\\_nieuw'")).isEmpty(); }

    // What the window lists for a pattern, typed as a person types it.
    QStringList listed(const QString& pattern, QString* line = nullptr)
    {
        kvtest::ExtendedSearchWindow w;
        w.pattern()->setFocus();
        QTest::keyClicks(w.pattern(), pattern);
        // The answer comes later: the result line says when it is there.
        w.result()->clear();
        QTest::keyClick(w.pattern(), Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return !w.result()->text().isEmpty(); }))
            return {QStringLiteral("(no answer)")};
        if (line)
            *line = w.result()->text();
        return w.words();
    }

private slots:
    void initTestCase()
    {
        server.start();
        const QString hive = home.filePath(QStringLiteral("registry.reg"));
        qputenv("KWISVINDER_REGISTRY", hive.toLocal8Bit());
        PrivateServer::writeConfigurationHive(hive, QStringLiteral("1"),
                                              {{QStringLiteral("1"), QStringLiteral("Hier"), QStringLiteral("localhost"),
                                                QStringLiteral("puzzelaar"), QStringLiteral("geheim")}});
        MessageBox::setRecorder([](MessageBox::Kind, const QString& text) { QFAIL(qPrintable(text)); });
        QFile lexicon(home.filePath(QStringLiteral("klein.lex")));
        QVERIFY(lexicon.open(QIODevice::WriteOnly));
        lexicon.write("300 krant N():300\n120 klaar ADJ():120\n80 kaart N():80\n");
    }

    // A word written to kvls in any way is found (or gone) at the window's
    // next search, also by a window that was open before.
    void everyWriterIsFound_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("words");
        const QStringList withKwark{QStringLiteral("KWARK")};
        QTest::newRow("the setup's import") << "import"
                                            << "K?A?K" << withKwark;
        QTest::newRow("the add dialog") << "add"
                                        << "K?A?K" << withKwark;
        QTest::newRow("another copy of the program") << "other program"
                                                     << "K?A?K" << withKwark;
        QTest::newRow("a maintainer's INSERT") << "INSERT"
                                               << "K?A?K" << withKwark;
        QTest::newRow("an INSERT as the program's account") << "account"
                                                            << "K?A?K" << withKwark;
        QTest::newRow("a maintainer's UPDATE") << "UPDATE"
                                               << "KWA??" << withKwark;
        QTest::newRow("a maintainer's DELETE") << "DELETE"
                                               << "KRAA?" << QStringList{};
        QTest::newRow("a DELETE of one spelling keeps the other") << "DELETE Klaas"
                                                                  << "KLAAS" << QStringList{QStringLiteral("KLAAS")};
    }
    void everyWriterIsFound()
    {
        QFETCH(QString, writer);
        QFETCH(QString, pattern);
        freshTables();
        server.insertWords({QStringLiteral("klaas")});
        QCOMPARE(build(), 0);
        QVERIFY(!listed(QStringLiteral("K????")).isEmpty());

        // A program that is open meanwhile.
        WordDatabase open;
        QCOMPARE(open.OpenDatabase(), WordDatabase::OpenResult::Connected);
        SearchEngine openSearch(open);
        if (writer == QLatin1String("import")) {
            QFile list(home.filePath(QStringLiteral("erbij.txt")));
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write("kwark\n");
            list.close();
            QCOMPARE(runTool({QStringLiteral("import"), list.fileName()}), 0);
        } else if (writer == QLatin1String("add")) {
            open.setAlsoOnAdd(searchFormInsert); // as start-up wires it
            QVERIFY(open.addWord("kwark", "5").ok());
        } else if (writer == QLatin1String("other program")) {
            WordDatabase other;
            QCOMPARE(other.OpenDatabase(), WordDatabase::OpenResult::Connected);
            other.setAlsoOnAdd(searchFormInsert);
            QVERIFY(other.addWord("kwark", "5").ok());
        } else if (writer == QLatin1String("INSERT")) {
            server.exec(QStringLiteral("INSERT INTO kv.kvls VALUES ('kwark', '5', 'null', 'null', 'null', 'null', 'null')"));
        } else if (writer == QLatin1String("account")) {
            Connection c;
            QVERIFY(c.connect("localhost", "puzzelaar", "geheim") && c.selectDatabase("kv"));
            const Outcome added = c.run(insertStatement("kwark", "5"));
            QVERIFY2(added.ok(), added.errorText.c_str());
        } else if (writer == QLatin1String("UPDATE")) {
            server.exec(QStringLiteral("UPDATE kv.kvls SET woord = 'kwark' WHERE woord = 'kwast'"));
        } else if (writer == QLatin1String("DELETE")) {
            server.exec(QStringLiteral("DELETE FROM kv.kvls WHERE woord = 'kraan'"));
        } else {
            server.exec(QStringLiteral("DELETE FROM kv.kvls WHERE BINARY woord = 'Klaas'"));
        }
        QTEST(listed(pattern), "words");
        // The open program's own search, as its window makes it.
        Query query;
        query.pattern = pattern;
        QStringList found;
        for (const Hit& f : openSearch.search(query).hits)
            found << QString::fromStdString(f.word).toUpper();
        QTEST(found, "words");
        // One row per word of kvls, the queue emptied.
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.zoekvorm")).at(0).at(0),
                 server.select(QStringLiteral("SELECT COUNT(*) FROM kv.kvls")).at(0).at(0));
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.zoekvorm_wachtrij")).at(0).at(0), QStringLiteral("0"));
    }

    // Without the queue (dropped by hand) a word still goes into kvls, and
    // the window still searches; the next build has every word.
    void aMissingQueueRefusesNoWord()
    {
        freshTables();
        QCOMPARE(build(), 0);
        server.exec(QStringLiteral("DROP TABLE kv.zoekvorm_wachtrij"));
        server.exec(QStringLiteral("INSERT INTO kv.kvls VALUES ('kwark', '5', 'null', 'null', 'null', 'null', 'null')"));
        WordDatabase db;
        QCOMPARE(db.OpenDatabase(), WordDatabase::OpenResult::Connected);
        db.setAlsoOnAdd(searchFormInsert);
        QVERIFY(db.addWord("kwalm", "5").ok());
        QCOMPARE(listed(QStringLiteral("KWA??")), (QStringList{"KWALM", "KWAST"}));
        QCOMPARE(build(), 0);
        QCOMPARE(listed(QStringLiteral("KWA??")), (QStringList{"KWALM", "KWARK", "KWAST"}));
    }

    // A word the program adds while the setup builds the table anew is in the
    // table the build swaps in, once.
    void wordAddedDuringABuild()
    {
        freshTables(20000);
        QProcess tool;
        tool.start(QStringLiteral(KV_SETUP_TOOL), buildArguments() + admin());
        QTRY_VERIFY_WITH_TIMEOUT(buildIsFilling() || newTableIsThere(), 60000);
        WordDatabase db;
        QCOMPARE(db.OpenDatabase(), WordDatabase::OpenResult::Connected);
        db.setAlsoOnAdd(searchFormInsert);
        QVERIFY(db.addWord("kwark", "5").ok());
        QVERIFY2(buildIsFilling() || tool.state() == QProcess::Running, "the build ended before the word was added");
        QVERIFY(tool.waitForFinished(120000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        QCOMPARE(listed(QStringLiteral("KWA??")), (QStringList{"KWARK", "KWAST"}));
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.zoekvorm WHERE woord = 'kwark'")).at(0).at(0),
                 QStringLiteral("1"));
    }

    // A build stopped at once while it fills the new table: a first one
    // leaves no search table (the window falls back to the main window's
    // search and says the table is missing), a later one the table it was
    // replacing, whole; the next build goes through.
    void stoppedBuildLeavesAWholeTable_data()
    {
        QTest::addColumn<bool>("first");
        QTest::newRow("a first build") << true;
        QTest::newRow("a later build") << false;
    }
    void stoppedBuildLeavesAWholeTable()
    {
        QFETCH(bool, first);
        freshTables(20000);
        if (!first)
            QCOMPARE(build(), 0);
        QProcess tool;
        tool.start(QStringLiteral(KV_SETUP_TOOL), buildArguments() + admin());
        // Stopped while the new table is there, filling or about to: a busy
        // machine may fill 20,000 rows between two looks at the process list.
        QTRY_VERIFY_WITH_TIMEOUT(buildIsFilling() || newTableIsThere(), 60000);
        tool.kill();
        QVERIFY(tool.waitForFinished(10000));
        // The server ends the session (and rolls back) once it sees the connection gone.
        QTRY_VERIFY_WITH_TIMEOUT(!buildIsFilling(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(server.select(QStringLiteral("SELECT IS_FREE_LOCK('kv.zoekvorm')")).at(0).at(0),
                                  QStringLiteral("1"), 30000);

        QString line;
        QStringList found = listed(QStringLiteral("K?A??"), &line);
        found.sort();
        QCOMPARE(found, (QStringList{"KAART", "KLAAR", "KLAAS", "KRAAN", "KRANT", "KWAST"}));
        QCOMPARE(line.contains(QStringLiteral("De zoektabel ontbreekt")), first);
        if (!first)
            QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.zoekvorm")).at(0).at(0), QStringLiteral("20006"));

        QCOMPARE(build(), 0);
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.zoekvorm")).at(0).at(0), QStringLiteral("20006"));
        QCOMPARE(server.select(QStringLiteral("SHOW TABLES FROM kv LIKE 'zoekvorm\\_%'")),
                 (QList<QStringList>{{QStringLiteral("zoekvorm_wachtrij")}}));
    }
};

QTEST_MAIN(TestSearchTable)
#include "tst_searchtable.moc"
