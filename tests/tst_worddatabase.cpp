// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <dlfcn.h>
#include <errmsg.h>
#include <mysql.h>
#include <unistd.h>

#include "db/worddatabase.h"
#include "platform/registry.h"
#include "tests/support/fakemysqlserver.h"
#include "tests/support/privateserver.h"

using kv::WordDatabase;
using Answer = FakeMySqlServer::Answer;
Q_DECLARE_METATYPE(WordDatabase::OpenResult)

// Every result set the client library hands back is counted when it is
// freed: the word database must free each one on every path.
static int freedResults = 0;
extern "C" void mysql_free_result(MYSQL_RES* result)
{
    using Free = void (*)(MYSQL_RES*);
    static const Free real = reinterpret_cast<Free>(::dlsym(RTLD_NEXT, "mysql_free_result"));
    if (result)
        ++freedResults;
    real(result);
}

// Every record the client library makes is counted: the program's start
// must not make one before a search needs it.
static int madeRecords = 0;
extern "C" MYSQL* mysql_init(MYSQL* mysql)
{
    using Init = MYSQL* (*)(MYSQL*);
    static const Init real = reinterpret_cast<Init>(::dlsym(RTLD_NEXT, "mysql_init"));
    ++madeRecords;
    return real(mysql);
}

namespace {

// The server drops a statement's closing semicolon before logging it.
QStringList asLogged(QString statement)
{
    if (statement.endsWith(QLatin1Char(';')))
        statement.chop(1);
    return {statement};
}

// The log without the extended search's own row for an added word, which
// follows the word table's INSERT and is tested with that search.
QStringList withoutSearchTable(QStringList log)
{
    log.removeIf([](const QString& s) { return s.startsWith(QLatin1String("INSERT INTO zoekvorm")); });
    return log;
}

// The words every test starts from, stored in no particular order.
const QStringList Words{
    QStringLiteral("kwast"), QStringLiteral("KRAAN"),  QStringLiteral("kaas"),   QStringLiteral("KLAAR"),
    QStringLiteral("kraai"), QStringLiteral("auto's"), QStringLiteral("autoos"), QStringLiteral("ideeën"),
    QStringLiteral("a\\b"),  QStringLiteral("ab"),
};

QStringList searchWords(WordDatabase& db, const QString& pattern, kv::Outcome* outcome = nullptr)
{
    kv::WordList words;
    const kv::Outcome result = db.search(pattern.toStdString(), words);
    QStringList found;
    for (std::size_t i = 0; i < words.size(); ++i)
        found << QString::fromUtf8(words.at(i).data(), static_cast<qsizetype>(words.at(i).size()));
    if (outcome)
        *outcome = result;
    return found;
}

QString registryError(const std::function<void()>& write)
{
    try {
        write();
    } catch (const kv::RegistryError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

class TestWordDatabase : public QObject {
    Q_OBJECT

    PrivateServer server;
    QString hive;

    // Configuration 2 is the active one; 1 points at a port nothing listens on.
    void storeConfiguration(const QString& host, const QString& user, const QString& password)
    {
        PrivateServer::writeConfigurationHive(hive, QStringLiteral("2"),
                                              {{QStringLiteral("1"), QStringLiteral("elders"), QStringLiteral("127.0.0.1:1"),
                                                QStringLiteral("x"), QStringLiteral("x")},
                                               {QStringLiteral("2"), QStringLiteral("test"), host, user, password}});
    }

    // kvuser over TCP to the private server, or to port (a fake server).
    kv::ConnectParams tcp(const QString& password, unsigned short port = 0)
    {
        kv::ConnectParams params;
        params.host = "127.0.0.1";
        params.user = "kvuser";
        params.password = password.toStdString();
        params.port = port ? port : server.port();
        return params;
    }
    static kv::ConnectParams fakeParams(const FakeMySqlServer& fake)
    {
        kv::ConnectParams params;
        params.port = fake.port();
        return params;
    }
    // Every statement answered by 100 rows, one each 250 ms: 25 s in all.
    static FakeMySqlServer::Script tricklingRows()
    {
        FakeMySqlServer::Script script;
        script.onStatement = [](const std::string&) {
            Answer a{.kind = Answer::Kind::Rows, .rowDelay = std::chrono::milliseconds(250)};
            a.rows.assign(100, {"kaas"});
            return a;
        };
        return script;
    }
    // Logs in to the fake server with a deadline far shorter than it takes.
    static void useWithShortDeadline(WordDatabase& db, const FakeMySqlServer& fake)
    {
        db.setLogin({"127.0.0.1", "kvuser", "x"});
        kv::ConnectParams params = fakeParams(fake);
        params.deadline = std::chrono::milliseconds(1500);
        db.setConnectParams(params);
    }

    // A database connected through the stored configuration of kvuser over TCP.
    void openAsUser(WordDatabase& db)
    {
        storeConfiguration(QStringLiteral("127.0.0.1"), QStringLiteral("kvuser"), QStringLiteral("geh'eim"));
        QCOMPARE(db.OpenDatabase(), WordDatabase::OpenResult::Connected);
    }

private slots:
    void initTestCase()
    {
        server.start();
        server.createUser(QStringLiteral("kvuser"), QStringLiteral("geh'eim"));
        hive = server.directory() + QStringLiteral("/registry.reg");
        qputenv("KWISVINDER_REGISTRY", QFile::encodeName(hive));
    }

    void init()
    {
        QFile::remove(hive);
        server.createWordTable();
        server.insertWords(Words);
        server.clearGeneralLog();
    }

    void openWithoutStoredConfiguration()
    {
        // No host, user or password: the client library's defaults, i.e. the
        // socket from MYSQL_UNIX_PORT and the login name, which only root has.
        if (::geteuid() != 0)
            QSKIP("the login name has an account on the test server only for root");
        WordDatabase db;
        QCOMPARE(db.OpenDatabase(), WordDatabase::OpenResult::Connected);
        QVERIFY(db.isConnected());
        QCOMPARE(db.settings().host, std::string());
        QCOMPARE(db.settings().databaseName, std::string("kv"));
        QCOMPARE(searchWords(db, QStringLiteral("KAAS")), QStringList{QStringLiteral("KAAS")});
    }

    void openWithStoredConfiguration_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<WordDatabase::OpenResult>("expected");

        QTest::newRow("tcp") << "127.0.0.1"
                             << "kvuser"
                             << "geh'eim" << WordDatabase::OpenResult::Connected;
        QTest::newRow("socket") << "localhost"
                                << "kvuser"
                                << "geh'eim" << WordDatabase::OpenResult::Connected;
        QTest::newRow("wrong password") << "127.0.0.1"
                                        << "kvuser"
                                        << "fout" << WordDatabase::OpenResult::ServerNotFound;
    }
    void openWithStoredConfiguration()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(WordDatabase::OpenResult, expected);

        storeConfiguration(host, user, password);
        WordDatabase db;
        QCOMPARE(db.OpenDatabase(), expected);
        QCOMPARE(db.isConnected(), expected == WordDatabase::OpenResult::Connected);
        QCOMPARE(QString::fromStdString(db.settings().host), host);
        QCOMPARE(QString::fromStdString(db.settings().user), user);
    }

    void storedConfigurationRoundTrip()
    {
        // Writes go only into keys that exist.
        QCOMPARE(registryError([] { kv::writeActiveConfiguration("2", "thuis"); }),
                 QStringLiteral("Failed to set data for 'Configuratie'"));

        PrivateServer::writeConfigurationHive(hive, QStringLiteral("1"),
                                              {{QStringLiteral("2"), QStringLiteral("oud"), "h", "u", "p"}});
        QCOMPARE(registryError([] { kv::writeConfiguration("3", "h", "u", "p"); }),
                 QStringLiteral("Failed to set data for 'Host'"));
        kv::writeActiveConfiguration("2", "thuis");
        kv::writeConfiguration("2", "db.example", "jan", "g\"eheim\\");

        QCOMPARE(kv::readActiveConfiguration(), std::string("2"));
        QCOMPARE(kv::readConfigurationName(2), std::string("thuis"));
        std::string host, user, password;
        kv::ReadConfiguration("2", host, user, password);
        QCOMPARE(host, std::string("db.example"));
        QCOMPARE(user, std::string("jan"));
        QCOMPARE(password, std::string("g\"eheim\\"));
        kv::ReadConfiguration("4", host, user, password);
        QCOMPARE(host + user + password, std::string());
    }

    void missingDatabaseThenRetry()
    {
        server.exec(QStringLiteral("DROP DATABASE kv"));
        WordDatabase db;
        storeConfiguration(QStringLiteral("127.0.0.1"), QStringLiteral("kvuser"), QStringLiteral("geh'eim"));
        QCOMPARE(db.OpenDatabase(), WordDatabase::OpenResult::DatabaseNotOpened);
        QVERIFY(!db.isConnected());

        // The failed attempt must not leave the connection half open.
        server.createWordTable();
        QCOMPARE(db.OpenDatabase(), WordDatabase::OpenResult::Connected);
        QVERIFY(db.isConnected());
    }

    void search_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("statement");

        QTest::newRow("server order, upper-cased") << "K_A__" << QStringList{"KLAAR", "KRAAI", "KRAAN", "KWAST"}
                                                   << "SELECT * FROM kvls WHERE woord LIKE 'K_A__' ORDER BY woord;";
        QTest::newRow("apostrophe") << "AUTO'S" << QStringList{"AUTO'S"}
                                    << "SELECT * FROM kvls WHERE woord LIKE 'AUTO\\'S' ORDER BY woord;";
        QTest::newRow("backslash matches itself")
            << "A\\B" << QStringList{"A\\B"} << "SELECT * FROM kvls WHERE woord LIKE 'A\\\\\\\\B' ORDER BY woord;";
        QTest::newRow("accents are ignored, kept in the word") << "IDEEEN" << QStringList{QString::fromUtf8("IDEEëN")}
                                                               << "SELECT * FROM kvls WHERE woord LIKE 'IDEEEN' ORDER BY woord;";
        QTest::newRow("nothing found") << "XYZ" << QStringList{} << "SELECT * FROM kvls WHERE woord LIKE 'XYZ' ORDER BY woord;";
    }
    void search()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, expected);
        QFETCH(QString, statement);

        WordDatabase db;
        openAsUser(db);
        server.clearGeneralLog();
        kv::Outcome outcome;
        QCOMPARE(searchWords(db, pattern, &outcome), expected);
        QVERIFY(outcome.ok());
        QCOMPARE(server.generalLog(), asLogged(statement));
    }

    void nullFirstColumnGivesEmptyWord()
    {
        // The words are read from the first column, whatever the table's layout.
        server.exec(QStringLiteral("DROP TABLE kv.kvls"));
        server.exec(QStringLiteral("CREATE TABLE kv.kvls (nummer VARCHAR(10) NULL, woord VARCHAR(10) NULL)"));
        server.exec(QStringLiteral("INSERT INTO kv.kvls VALUES ('a\\0b', 'kaas2'), (NULL, 'kaas1')"));

        WordDatabase db;
        openAsUser(db);
        QCOMPARE(searchWords(db, QStringLiteral("KAAS_")),
                 (QStringList{QString(), QStringLiteral("A") + QChar(0) + QStringLiteral("B")}));
    }

    void rejectedStatement_data()
    {
        QTest::addColumn<bool>("dropTable");
        QTest::addColumn<QString>("word");
        QTest::addColumn<unsigned>("errorNumber");
        QTest::addColumn<QString>("errorText");

        QTest::newRow("search without table") << true << QString() << 1146u << "Table 'kv.kvls' doesn't exist";
        QTest::newRow("add without table") << true << "kaas" << 1146u << "Table 'kv.kvls' doesn't exist";
        QTest::newRow("add too long a word") << false << "elfletters!" << 1406u << "Data too long for column 'woord' at row 1";
    }
    void rejectedStatement()
    {
        QFETCH(bool, dropTable);
        QFETCH(QString, word);
        QFETCH(unsigned, errorNumber);
        QFETCH(QString, errorText);

        WordDatabase db;
        openAsUser(db);
        if (dropTable)
            server.exec(QStringLiteral("DROP TABLE kv.kvls"));

        kv::WordList words;
        words.append("oud");
        const kv::Outcome outcome = word.isNull() ? db.search("KAAS", words) : db.addWord(word.toStdString(), "4");
        QVERIFY(!outcome.ok());
        if (word.isNull())
            QVERIFY(words.empty()); // what was listed before is gone, nothing new came
        QCOMPARE(outcome.errorNumber, errorNumber);
        QCOMPARE(QString::fromStdString(outcome.errorText), errorText);
        QVERIFY(db.isConnected()); // the connection itself is fine
    }

    void lostConnection()
    {
        WordDatabase db;
        openAsUser(db);
        server.kill();

        kv::Outcome outcome;
        QCOMPARE(searchWords(db, QStringLiteral("KAAS"), &outcome), QStringList{});
        QVERIFY(!outcome.ok());
        QVERIFY2(outcome.errorNumber == CR_SERVER_GONE_ERROR || outcome.errorNumber == CR_SERVER_LOST,
                 qPrintable(QString::number(outcome.errorNumber)));
        QVERIFY(!db.isConnected());
        QCOMPARE(db.OpenDatabase(), WordDatabase::OpenResult::ServerNotFound);
        QFile::remove(hive);
        WordDatabase byDefaults; // the default socket has nothing behind it now
        QCOMPARE(byDefaults.OpenDatabase(), WordDatabase::OpenResult::ServerNotFound);

        server.restart();
        QCOMPARE(db.OpenDatabase(), WordDatabase::OpenResult::Connected);
        QCOMPARE(searchWords(db, QStringLiteral("KAAS"), &outcome), QStringList{QStringLiteral("KAAS")});
        QVERIFY(outcome.ok());
    }

    void addWord_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("statement");

        QTest::newRow("two-byte letter") << "ideeën"
                                         << "6"
                                         << "INSERT INTO kvls VALUES ('ideeën','6','null','null','null','null','null');";
        QTest::newRow("apostrophe") << "zee's"
                                    << "5"
                                    << "INSERT INTO kvls VALUES ('zee\\'s','5','null','null','null','null','null');";
    }
    void addWord()
    {
        QFETCH(QString, word);
        QFETCH(QString, length);
        QFETCH(QString, statement);

        server.exec(QStringLiteral("DELETE FROM kv.kvls"));
        WordDatabase db;
        openAsUser(db);
        server.clearGeneralLog();
        const kv::Outcome outcome = db.addWord(word.toStdString(), length.toStdString());
        QVERIFY(outcome.ok());
        QCOMPARE(withoutSearchTable(server.generalLog()), asLogged(statement));
        QCOMPARE(server.select(QStringLiteral("SELECT * FROM kv.kvls")),
                 (QList<QStringList>{{word, length, "null", "null", "null", "null", "null"}}));
    }

    // ---- every attempt on a fresh record, bounded --------------------------------

    // The client library forgets the options of a record after a refused
    // connect; the next attempt on the same Connection must still have them.
    void refusedAttemptThenSilentHost()
    {
        kv::Connection connection;
        kv::ConnectParams params = tcp(QStringLiteral("fout"));
        QVERIFY(!connection.connect(params));
        QCOMPARE(connection.errorNumber(), 1045u); // access denied

        FakeMySqlServer silent({.silent = true});
        params = tcp(QStringLiteral("geh'eim"), silent.port());
        params.connectTimeout = std::chrono::seconds(1);
        params.ioTimeout = std::chrono::seconds(1);
        params.deadline = std::chrono::milliseconds(0); // only the library's own time-outs
        QVERIFY(!connection.connect(params));
        QVERIFY2(connection.errorNumber() == CR_SERVER_LOST || connection.errorNumber() == CR_CONN_HOST_ERROR,
                 qPrintable(QString::fromStdString(connection.errorText())));
        QCOMPARE(silent.connections(), 1);
    }

    void refusedAttemptThenGoodServerSpeaksUtf8mb4()
    {
        kv::Connection connection;
        QVERIFY(!connection.connect(tcp(QStringLiteral("fout"))));
        QVERIFY(connection.connect(tcp(QStringLiteral("geh'eim"))));
        const std::optional<kv::Rows> rows =
            connection.queryRows("SELECT @@character_set_client, @@character_set_connection, @@character_set_results");
        QVERIFY(rows);
        QCOMPARE(*rows, (kv::Rows{{"utf8mb4", "utf8mb4", "utf8mb4"}}));
        QCOMPARE(connection.queryRows("SELECT 'ĳ'"), (std::optional<kv::Rows>(kv::Rows{{"ĳ"}})));
    }

    void loginMethods_data()
    {
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("switchTo");
        QTest::addColumn<bool>("refused");
        QTest::newRow("scrambled (accepted)") << "mysql_native_password"
                                              << "" << false;
        QTest::newRow("greeting asks for clear text") << "mysql_clear_password"
                                                      << "" << true;
        QTest::newRow("switch to clear text") << "mysql_native_password"
                                              << "mysql_clear_password" << true;
        QTest::newRow("switch to dialog") << "mysql_native_password"
                                          << "dialog" << true;
        QTest::newRow("switch to sha256 without TLS") << "mysql_native_password"
                                                      << "sha256_password" << true;
    }
    // Whatever the server asks for, the password never goes out as typed;
    // the user is told why the connection was refused.
    void loginMethods()
    {
        QFETCH(QString, greeting);
        QFETCH(QString, switchTo);
        QFETCH(bool, refused);
        FakeMySqlServer fake({.greetingMethod = greeting.toStdString(), .switchToMethod = switchTo.toStdString()});
        WordDatabase db;
        db.setLogin({"127.0.0.1", "kvuser", "Geheim-Wachtwoord-42"});
        db.setConnectParams(fakeParams(fake));
        const WordDatabase::OpenResult result = db.OpenDatabase();
        QCOMPARE(fake.connections(), 1);
        QVERIFY2(fake.received().find("Geheim-Wachtwoord-42") == std::string::npos, fake.received().c_str());
        if (!refused) {
            QCOMPARE(result, WordDatabase::OpenResult::Connected);
            return;
        }
        QCOMPARE(result, WordDatabase::OpenResult::ServerNotFound);
        QCOMPARE(QString::fromStdString(db.openFailureMessage(result)),
                 QStringLiteral("Kan de mySQL server niet vinden!\nDe server vroeg om een aanmeldmethode die het "
                                "wachtwoord onbeschermd kan versturen; Kwisvinder weigert die."));
    }

    // The read time-out bounds each read; a server that sends a byte now and
    // then must still not hold a search or a connect longer than the deadline.
    // The wait hook (the windows' repaint) runs as soon as the server keeps
    // a call waiting, so its work overlaps the server's: here an answer held
    // back 40 ms, well under the hook's tenth of a second.
    void waitHookRunsWhileTheServerWorks()
    {
        kv::Connection connection;
        QVERIFY(connection.connect(tcp(QStringLiteral("geh'eim"))));
        int calls = 0;
        bool busyInHook = false;
        connection.setWaitHook([&] {
            ++calls;
            busyInHook = connection.busy();
        });
        const std::optional<kv::Rows> rows = connection.queryRows("SELECT SLEEP(0.04), 'kaas'");
        QVERIFY(rows.has_value());
        QCOMPARE(rows->size(), std::size_t(1));
        QCOMPARE(rows->front().at(1), std::optional<std::string>("kaas"));
        QVERIFY(calls >= 1);
        QVERIFY(busyInHook);
    }

    void tricklingServerIsGivenUp_data()
    {
        QTest::addColumn<bool>("duringLogin");
        QTest::newRow("greeting byte by byte") << true;
        QTest::newRow("rows one by one") << false;
    }
    void tricklingServerIsGivenUp()
    {
        QFETCH(bool, duringLogin);
        FakeMySqlServer::Script script = tricklingRows();
        if (duringLogin)
            script.greetingByteDelay = std::chrono::milliseconds(250); // ~25 s for the greeting
        FakeMySqlServer fake(script);
        WordDatabase db;
        useWithShortDeadline(db, fake);

        const WordDatabase::OpenResult result = db.OpenDatabase();
        if (duringLogin) {
            QCOMPARE(result, WordDatabase::OpenResult::ServerNotFound);
            QCOMPARE(QString::fromStdString(db.openFailureMessage(result)),
                     QStringLiteral("Kan de mySQL server niet vinden!\nDe server antwoordde niet binnen 2 seconden."));
            return;
        }
        QCOMPARE(result, WordDatabase::OpenResult::Connected);
        kv::Outcome outcome;
        QCOMPARE(searchWords(db, QStringLiteral("K___"), &outcome), QStringList());
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.errorNumber, kv::Connection::DeadlineExceeded);
        QCOMPARE(QString::fromStdString(outcome.errorText), QStringLiteral("De server antwoordde niet binnen 2 seconden."));
        QVERIFY(!db.isConnected());
    }

    void hostileRowSizes_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<unsigned long>("maxPacket"); // 0: the client library's limit
        QTest::addColumn<unsigned>("errorNumber"); // 0: listed
        const unsigned long ours = kv::ConnectParams().maxPacket;
        QTest::newRow("long words of our own kind") << 3 << int(WordDatabase::MaxWordBytes) << ours << 0u;
        QTest::newRow("a word of a kilobyte") << 3 << 1024 << ours << WordDatabase::WordTooLong;
        // The library reports a packet over the limit as a lost connection.
        QTest::newRow("300 rows of a megabyte") << 300 << (1 << 20) << ours << unsigned(CR_SERVER_LOST);
        QTest::newRow("without our limit they are stored") << 3 << (1 << 20) << 0ul << WordDatabase::WordTooLong;
    }
    // What a server sends is bounded: a row past the packet limit ends the
    // search before it is stored, a word no table of ours holds is refused.
    void hostileRowSizes()
    {
        QFETCH(int, rows);
        QFETCH(int, bytes);
        QFETCH(unsigned long, maxPacket);
        QFETCH(unsigned, errorNumber);
        FakeMySqlServer::Script script;
        script.onStatement = [rows, bytes](const std::string&) {
            Answer a{.kind = Answer::Kind::Rows};
            a.rows.assign(std::size_t(rows), {std::string(std::size_t(bytes), 'a')});
            return a;
        };
        FakeMySqlServer fake(script);
        WordDatabase db;
        db.setLogin({"127.0.0.1", "kvuser", "x"});
        kv::ConnectParams params = fakeParams(fake);
        params.maxPacket = maxPacket;
        db.setConnectParams(params);
        QCOMPARE(db.OpenDatabase(), WordDatabase::OpenResult::Connected);
        kv::Outcome outcome;
        const QStringList found = searchWords(db, QStringLiteral("%"), &outcome);
        QVERIFY2(outcome.errorNumber == errorNumber, outcome.errorText.c_str());
        QCOMPARE(outcome.ok(), errorNumber == 0);
        QCOMPARE(found.size(), errorNumber == 0 ? rows : 0);
    }

    // ---- an INSERT whose answer was lost ------------------------------------------

    // The INSERT waits for a row lock another session holds until our read
    // time-out gives up on it: its outcome is unknown. The lost connection is
    // ended on the server, the word is looked for and reported as not added;
    // a second press then stores it once.
    void lostInsertIsSettledOnTheServer()
    {
        kv::Connection holder;
        QVERIFY(holder.connect(server.rootParams()));
        QVERIFY(holder.query("START TRANSACTION"));
        // A gap lock where "kraan" would go: the INSERT waits, plain reads do not.
        QVERIFY(holder.query("SELECT * FROM kv.kvls WHERE woord = 'kraan' FOR UPDATE"));

        WordDatabase db;
        kv::ConnectParams params;
        params.ioTimeout = std::chrono::seconds(1);
        db.setConnectParams(params);
        openAsUser(db);
        const kv::Outcome lost = db.addWord("kraan", "5");
        QVERIFY(!lost.ok());
        QVERIFY(!lost.uncertain);
        QCOMPARE(lost.errorNumber, unsigned(CR_SERVER_LOST));
        QVERIFY(db.isConnected()); // opened again to look

        QVERIFY(holder.query("COMMIT"));
        QVERIFY(db.addWord("kraan", "5").ok());
        QTest::qWait(200); // the killed INSERT, had it survived, would be in by now
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.kvls WHERE BINARY woord = 'kraan'")),
                 QList<QStringList>{{QStringLiteral("1")}});
    }

    void lostInsertFoundOrNot_data()
    {
        QTest::addColumn<QString>("count"); // what the look-up finds
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("uncertain");
        QTest::newRow("stored after all") << "1" << true << false;
        QTest::newRow("not stored") << "0" << false << false;
        QTest::newRow("look-up fails") << "" << false << true;
    }
    // The server takes the INSERT and drops the connection before it answers.
    void lostInsertFoundOrNot()
    {
        QFETCH(QString, count);
        QFETCH(bool, ok);
        QFETCH(bool, uncertain);
        FakeMySqlServer::Script script;
        script.onStatement = [count](const std::string& statement) {
            if (statement.starts_with("INSERT"))
                return Answer{.kind = Answer::Kind::Drop};
            if (statement.starts_with("KILL"))
                return Answer{.kind = Answer::Kind::Error}; // already gone
            if (statement.find("PROCESSLIST") != std::string::npos)
                return Answer{.kind = Answer::Kind::Rows, .rows = {{"0"}}};
            if (count.isEmpty())
                return Answer{.kind = Answer::Kind::Error};
            return Answer{.kind = Answer::Kind::Rows, .rows = {{count.toStdString()}}};
        };
        FakeMySqlServer fake(script);
        WordDatabase db;
        db.setLogin({"127.0.0.1", "kvuser", "x"});
        db.setConnectParams(fakeParams(fake));
        QCOMPARE(db.OpenDatabase(), WordDatabase::OpenResult::Connected);
        const kv::Outcome outcome = db.addWord("kraan", "5");
        QCOMPARE(outcome.ok(), ok);
        QCOMPARE(outcome.uncertain, uncertain);
        const std::vector<std::string> sent = fake.statements();
        QCOMPARE(sent.size(), std::size_t(4));
        QCOMPARE(sent[1], std::string("KILL CONNECTION 1"));
        QCOMPARE(sent[3], std::string("SELECT COUNT(*) FROM kvls WHERE woord = 'kraan' AND BINARY woord = 'kraan'"));
    }

    // An INSERT whose answer trickles in past the deadline: the add ends
    // there as a whole, without a second deadline to find out what became of it.
    void addEndsByOneDeadline()
    {
        FakeMySqlServer fake(tricklingRows());
        WordDatabase db;
        useWithShortDeadline(db, fake);
        QCOMPARE(db.OpenDatabase(), WordDatabase::OpenResult::Connected);
        const kv::Outcome outcome = db.addWord("kraan", "5");
        QVERIFY(!outcome.ok());
        QVERIFY(outcome.uncertain);
        QCOMPARE(outcome.errorNumber, kv::Connection::DeadlineExceeded);
        QCOMPARE(fake.statements().size(), std::size_t(1));
        QCOMPARE(fake.connections(), 1);
    }

    // ---- results -----------------------------------------------------------------

    // Each result is freed once, whatever happens while its rows are read.
    // The client library starts with the first call that needs it, and a
    // connection never opened, or closed, answers every call as it did when
    // the library started with it: a refusal, not a crash.
    void clientLibraryStartsWhenNeeded()
    {
        const int before = madeRecords;
        auto db = std::make_unique<WordDatabase>();
        kv::Connection connection;
        QCOMPARE(madeRecords, before);
        QVERIFY(!db->isConnected());
        QCOMPARE(connection.threadId(), 0UL);

        QCOMPARE(connection.escape("a'b\\c"), std::string("a\\'b\\\\c"));
        QCOMPARE(madeRecords, before + 1);
        QVERIFY(!connection.query("SELECT 1"));
        QCOMPARE(connection.errorNumber(), unsigned(CR_SERVER_GONE_ERROR));
        QVERIFY(!connection.selectDatabase("kv"));
        connection.close();
        connection.close();
        QVERIFY(!connection.queryRows("SELECT 1").has_value());
        QCOMPARE(connection.errorNumber(), unsigned(CR_SERVER_GONE_ERROR));

        QVERIFY(connection.connect(tcp(QStringLiteral("geh'eim"))));
        QVERIFY(connection.threadId() != 0);
        const std::optional<kv::Rows> rows = connection.queryRows("SELECT 'kaas'");
        QVERIFY(rows && rows->size() == 1);
        connection.close();
        QCOMPARE(connection.threadId(), 0UL);
        QVERIFY(!connection.query("SELECT 1"));
        db.reset();
    }

    // A statement's values are escaped by the connection that sends it; what
    // the pure statement tests read (sqlEscape) must be what it sends.
    void escapedAsTheClientLibraryDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("quotes and backslash") << QByteArray("a'b\"c\\d");
        QTest::newRow("nul, line ends, Ctrl-Z") << QByteArray("a\0b\nc\rd\x1a", 8);
        QTest::newRow("letters beyond ASCII") << QByteArray("ide\xc3\xabn \xf0\x9d\x84\x9e \xc4\xb3");
        QTest::newRow("a lead byte without its character") << QByteArray("\xc3'x");
        QTest::newRow("a stray continuation byte") << QByteArray("\xab'");
        QTest::newRow("cut four-byte character") << QByteArray("\xf0\x9d\x84'");
        QTest::newRow("overlong form") << QByteArray("\xe0\x80\xaf'");
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80'");
    }
    void escapedAsTheClientLibraryDoes()
    {
        QFETCH(QByteArray, text);
        kv::Connection connection;
        QVERIFY(connection.connect(tcp(QStringLiteral("geh'eim"))));
        QCOMPARE(QByteArray::fromStdString(kv::sqlEscape(text.toStdString())),
                 QByteArray::fromStdString(connection.escape(text.toStdString())));
    }

    void everyResultIsFreed()
    {
        WordDatabase db;
        openAsUser(db);
        kv::Connection connection;
        QVERIFY(connection.connect(tcp(QStringLiteral("geh'eim"))));

        const int before = freedResults;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, [&] {
            kv::Result result;
            QVERIFY(connection.query("SELECT woord FROM kv.kvls", &result));
            result.next();
            kv::Result moved = std::move(result);
            throw std::runtime_error("while reading the rows");
        }());
        QCOMPARE(freedResults, before + 1);
        QVERIFY(connection.query("SELECT woord FROM kv.kvls")); // result not asked for
        QCOMPARE(freedResults, before + 2);
        QCOMPARE(searchWords(db, QStringLiteral("KAAS")), QStringList{QStringLiteral("KAAS")});
        QCOMPARE(freedResults, before + 3);
        server.exec(QStringLiteral("ALTER TABLE kv.kvls MODIFY woord VARCHAR(300)"));
        server.exec(QStringLiteral("UPDATE kv.kvls SET woord = REPEAT('x', 200) WHERE woord = 'ab'"));
        kv::Outcome outcome;
        searchWords(db, QStringLiteral("%"), &outcome); // ends early on the long word
        QCOMPARE(outcome.errorNumber, WordDatabase::WordTooLong);
        QCOMPARE(freedResults, before + 4);
    }
};

QTEST_GUILESS_MAIN(TestWordDatabase)
#include "tst_worddatabase.moc"
