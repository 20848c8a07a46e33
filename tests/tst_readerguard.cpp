// SPDX-License-Identifier: GPL-3.0-or-later
// The computer's reader account, whose password every user of the computer
// can read, used as an attacker would: holding locks, keeping transactions
// open, opening connections, running a statement without end. The setup, a
// maintainer's add, a rebuild of the search table and other users' logins
// go on all the same. A private server set up as the package sets up a
// computer (all --machine); each attack prints how long it held things up.
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include <mysqld_error.h>

#include "db/connection.h"
#include "db/worddatabase.h"
#include "tests/support/privateserver.h"
#include "tests/support/setuptool.h"

namespace {

using kvtest::runTool;

QString valueIn(const QByteArray& hive, const QString& name)
{
    const QRegularExpression line(QStringLiteral("^\"%1\"=\"([^\"]*)\"\\r?$").arg(name), QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(hive)).captured(1);
}

// A statement on a thread of its own, for one that is to be held up or ended.
class Pending {
public:
    Pending(const kv::ConnectParams& params, std::vector<std::string> statements)
    {
        thread_ = std::thread([this, params, statements = std::move(statements)] {
            kv::Connection c;
            bool ok = c.connect(params);
            for (const std::string& statement : statements)
                ok = ok && c.query(statement);
            error_ = ok ? 0 : c.errorNumber();
            done_ = true;
        });
    }
    ~Pending() { thread_.join(); }
    bool done() const { return done_; }
    unsigned error() const { return error_; }

private:
    std::atomic<bool> done_{false};
    std::atomic<unsigned> error_{0};
    std::thread thread_;
};

} // namespace

class TestReaderGuard : public QObject {
    Q_OBJECT

    PrivateServer server;
    QTemporaryDir dir;
    QString readerPassword;

    QStringList admin() const { return {QStringLiteral("--admin-socket"), server.socketPath()}; }

    kv::ConnectParams as(const QString& user, const QString& password) const
    {
        kv::ConnectParams p = server.rootParams();
        p.user = user.toStdString();
        p.password = password.toStdString();
        // Waits on the server's side are what is measured here.
        p.deadline = std::chrono::milliseconds(0);
        p.ioTimeout = std::chrono::seconds(120);
        return p;
    }
    kv::ConnectParams reader() const { return as(QStringLiteral("kwisvinder-lezer"), readerPassword); }

    // A reader's session that holds what its statements took, until it goes.
    std::unique_ptr<kv::Connection> holding(const std::vector<std::string>& statements)
    {
        auto c = std::make_unique<kv::Connection>();
        if (!c->connect(reader()))
            qFatal("reader: %s", c->errorText().c_str());
        for (const std::string& statement : statements)
            if (!c->query(statement))
                qFatal("reader: %s: %s", statement.c_str(), c->errorText().c_str());
        return c;
    }

    // The setup tool, timed; what the trial saw take 40 s and more.
    kvtest::ToolRun timedRun(const QStringList& arguments, const char* what)
    {
        QElapsedTimer clock;
        clock.start();
        const kvtest::ToolRun run = runTool(arguments + admin(), 90000);
        qInfo("%s, a reader in its way: %lld ms", what, clock.elapsed());
        return run;
    }

    QString lexicon() const { return dir.filePath(QStringLiteral("Frog.lex")); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        server.start();
        qunsetenv("KWISVINDER_REGISTRY");
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("xdg"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("leeg"))));
        QFile words(dir.filePath(QStringLiteral("woorden.txt")));
        QVERIFY(words.open(QIODevice::WriteOnly));
        words.write("kraan\nkrant\nklaar\nkaars\nkaas\n");
        words.close();
        QFile counts(lexicon());
        QVERIFY(counts.open(QIODevice::WriteOnly));
        counts.write("12 krant N(soort,ev,basis,zijd,stan):12\n3 kraan N(soort,ev,basis,zijd,stan):3\n");
        counts.close();
        const kvtest::ToolRun all =
            runTool(QStringList{QStringLiteral("all"), QStringLiteral("--machine"), QStringLiteral("--words"), words.fileName(),
                                QStringLiteral("--dir"), dir.filePath(QStringLiteral("leeg")), QStringLiteral("--wordnet"),
                                dir.filePath(QStringLiteral("leeg")), QStringLiteral("--thesaurus"),
                                dir.filePath(QStringLiteral("geen.dat")), QStringLiteral("--lexicon"), lexicon()} +
                    admin());
        QVERIFY2(all.exitCode == 0, qPrintable(all.err + all.out));
        QFile hive(dir.filePath(QStringLiteral("xdg/kwisvinder/registry.reg")));
        QVERIFY(hive.open(QIODevice::ReadOnly));
        readerPassword = valueIn(hive.readAll(), QStringLiteral("Password"));
        QVERIFY(!readerPassword.isEmpty());
        // A maintainer, who adds words.
        server.exec(QStringLiteral("CREATE USER onderhoud@localhost IDENTIFIED BY 'onderhoud-geheim'"));
        server.exec(QStringLiteral("GRANT SELECT, INSERT ON kv.* TO onderhoud@localhost"));
    }

    // The setup's lock is a row the reader cannot even see; the name the
    // lock had before is nothing to the setup now.
    void theSetupsLockIsOutOfReach()
    {
        kv::Connection attacker;
        QVERIFY(attacker.connect(reader()));
        QVERIFY(!attacker.query("SELECT id FROM kvbeheer.slot FOR UPDATE"));
        QCOMPARE(attacker.errorNumber(), unsigned(ER_TABLEACCESS_DENIED_ERROR));
        QVERIFY(attacker.query("SELECT GET_LOCK('kv.kwisvinder-setup', 0)"));
        QFile list(dir.filePath(QStringLiteral("erbij.txt")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("kwast\n");
        list.close();
        const kvtest::ToolRun run = timedRun({QStringLiteral("import"), list.fileName()}, "import");
        QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.out));
        QVERIFY(!run.out.contains(QStringLiteral("werkt nu aan de database")));
    }

    // The search table's lock, which the program's catch-up takes: a reader
    // holding it gives way to the rebuild.
    void theSearchTablesLockGivesWay()
    {
        const auto attacker = holding({"SELECT GET_LOCK('kv.zoekvorm', 0)"});
        const kvtest::ToolRun run = timedRun({QStringLiteral("gangbaarheid"), QStringLiteral("--lexicon"), lexicon()},
                                             "gangbaarheid, the search table's lock held");
        QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.out));
    }

    // Whatever a reader's session keeps open, the search table is swapped
    // in, and the setup says nothing of it.
    void aReaderCannotStopTheSwap_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("an open transaction")
            << QStringList{QStringLiteral("START TRANSACTION"), QStringLiteral("SELECT COUNT(*) FROM kv.zoekvorm")};
        QTest::newRow("locked rows") << QStringList{QStringLiteral("START TRANSACTION"),
                                                    QStringLiteral("SELECT * FROM kv.zoekvorm FOR UPDATE")};
        QTest::newRow("a handler") << QStringList{QStringLiteral("HANDLER kv.zoekvorm OPEN AS z"),
                                                  QStringLiteral("HANDLER z READ FIRST")};
    }
    void aReaderCannotStopTheSwap()
    {
        QFETCH(QStringList, statements);
        std::vector<std::string> sql;
        for (const QString& statement : statements)
            sql.push_back(statement.toStdString());
        const auto attacker = holding(sql);
        const kvtest::ToolRun run =
            timedRun({QStringLiteral("gangbaarheid"), QStringLiteral("--lexicon"), lexicon()},
                     qPrintable(QStringLiteral("gangbaarheid, %1").arg(QString::fromLatin1(QTest::currentDataTag()))));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.out));
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.zoekvorm")).value(0).value(0), QStringLiteral("6"));
    }

    // Rows share-locked by a reader's transaction: a maintainer's add goes
    // in all the same, once the guard has ended the reader's transaction.
    void aReaderCannotHoldUpAnAdd()
    {
        const auto attacker = holding({"START TRANSACTION", "SELECT woord FROM kv.kvls LOCK IN SHARE MODE"});
        kv::WordDatabase maintainer;
        kv::ConnectParams p = as(QStringLiteral("onderhoud"), QStringLiteral("onderhoud-geheim"));
        maintainer.setLogin(p);
        maintainer.setConnectParams(p);
        QCOMPARE(maintainer.OpenDatabase(), kv::WordDatabase::OpenResult::Connected);
        QElapsedTimer clock;
        clock.start();
        const kv::Outcome added = maintainer.addWord("KWARK", "5");
        qInfo("an add under a reader's share locks: %lld ms", clock.elapsed());
        QVERIFY2(added.ok(), added.errorText.c_str());
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.kvls WHERE woord = 'KWARK'")).value(0).value(0),
                 QStringLiteral("1"));
    }

    // Everyone can open the reader's connections, but only a third of the
    // server's: a maintainer and root still get in.
    void otherUsersAlwaysGetAConnection()
    {
        std::vector<std::unique_ptr<kv::Connection>> opened;
        unsigned refusal = 0;
        for (int i = 0; i < 160 && refusal == 0; ++i) {
            auto c = std::make_unique<kv::Connection>();
            if (c->connect(reader()))
                opened.push_back(std::move(c));
            else
                refusal = c->errorNumber();
        }
        qInfo("the reader got %zu connections", opened.size());
        QCOMPARE(refusal, unsigned(ER_USER_LIMIT_REACHED));
        QVERIFY(opened.size() <= 50);
        kv::Connection maintainer;
        QVERIFY2(maintainer.connect(as(QStringLiteral("onderhoud"), QStringLiteral("onderhoud-geheim"))),
                 maintainer.errorText().c_str());
        kv::Connection root;
        QVERIFY2(root.connect(server.rootParams()), root.errorText().c_str());
    }

    // A statement without end, the reader's limit lifted by its own session
    // (which any session may do): ended by the guard, so it cannot fill the
    // server's disk with its temporary files.
    void aReadersStatementEnds()
    {
        QElapsedTimer clock;
        clock.start();
        Pending endless(reader(), {"SET SESSION max_statement_time = 0", "SELECT SLEEP(600)"});
        QTRY_VERIFY_WITH_TIMEOUT(endless.done(), 90000);
        qInfo("a reader's endless statement ended after %lld ms", clock.elapsed());
        QVERIFY(endless.error() != 0);
    }
};

QTEST_MAIN(TestReaderGuard)
#include "tst_readerguard.moc"
