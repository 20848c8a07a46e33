// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <atomic>
#include <sstream>
#include <thread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/configuration.h"
#include "db/connection.h"
#include "db/schema.h"
#include "platform/hivefile.h"
#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/provision.h"
#include "setup/setupbase.h"
#include "setup/wordimport.h"
#include "tests/support/privateserver.h"
#include "tests/support/setuptool.h"

namespace {

using Run = kvtest::ToolRun;
using kvtest::runTool;

// The same commands called in this process, as the tool's main calls them.
Run runDirect(const QStringList& arguments)
{
    // Gathers what the tool prints in two string streams instead of the terminal, and fills the
    // same Run record that runTool gives back, so a test can use either call and read exitCode,
    // out and err the same way.
    std::ostringstream out;
    std::ostringstream err;
    Run run;
    // Its return value is the tool's exit code: 0 when all went well, 1 when the work failed and 2
    // when the command line was wrong, as badInputAndUnreachableServer expects.
    run.exitCode = kv::setup::runSetupTool(arguments, out, err);
    run.out = QString::fromStdString(out.str());
    run.err = QString::fromStdString(err.str());
    return run;
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // Truncate matters because several tests write fixture.txt into the same folder; without it, a
    // shorter new content would leave the tail of a longer earlier file behind. A failed open
    // fails the running test and returns from this helper only.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, so a log or hive that was never written
    // compares like an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The report's numbers: "toegevoegd", "al aanwezig", "overgeslagen" and one
// per reason line ("  met cijfer: 1"); dots group thousands.
QMap<QString, int> reportCounts(const QString& out)
{
    // When the summary line is absent, the three summary keys stay out of the map, and QMap::value
    // then gives 0 for them.
    QMap<QString, int> counts;
    static const QRegularExpression summary(
        QStringLiteral("ingelezen: ([\\d.]+) woorden toegevoegd, ([\\d.]+) al aanwezig, ([\\d.]+) overgeslagen"));
    // Drops the dots that group thousands before converting, so "1.234" becomes 1234; text that is
    // still no number gives 0.
    const auto number = [](QString text) { return text.remove(QLatin1Char('.')).toInt(); };
    if (const auto m = summary.match(out); m.hasMatch()) {
        counts[QStringLiteral("toegevoegd")] = number(m.captured(1));
        counts[QStringLiteral("al aanwezig")] = number(m.captured(2));
        counts[QStringLiteral("overgeslagen")] = number(m.captured(3));
    }
    // MultilineOption makes ^ and $ match at each line, so every line that starts with exactly two
    // spaces and ends in ": <number>" counts. For example "  met cijfer: 1" gives the key "met
    // cijfer" with 1, and "  regel te lang (meer dan 4.096 bytes): 2" gives that whole label with
    // 2.
    static const QRegularExpression reason(QStringLiteral("^  (.+): ([\\d.]+)$"), QRegularExpression::MultilineOption);
    for (auto it = reason.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        counts[m.captured(1)] = number(m.captured(2));
    }
    return counts;
}

// One of every kind of entry a word list holds.
const QByteArray Fixture =
    "kaas\n"
    "IJssel\n"
    "idee\xC3\xABn\n" // ideeën
    "Bob\n" // the table has "bob"
    "a\n"
    "abcdefghijk\n" // 11 letters
    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xAB\xC3\xAB\n" // 10 letters, 20 bytes
    "ad hoc\n"
    "m2\n"
    "auto's\n" // the apostrophe and hyphen take a box each
    "e-mail\n"
    "oma\xE2\x80\x99s\n" // a typographic apostrophe nobody types in a box
    "aanvals-\n" // a fragment
    "a.s.\n"
    "a+b\n"
    "kaas\n"
    "\xFFkaas\n"
    "\n"
    "  kwast \r\n";

// Its words, in byte-wise order.
const QStringList FixtureWords{QStringLiteral("Bob"),    QStringLiteral("IJssel"),    QStringLiteral("auto's"),
                               QStringLiteral("e-mail"), QStringLiteral("ideeën"),    QStringLiteral("kaas"),
                               QStringLiteral("kwast"),  QStringLiteral("ééééééééëë")};

} // namespace

// Qt runs each private slot below as one test, in order of declaration, with one database server
// and one temporary folder shared by them all. Nothing resets the database between tests, so each
// test that needs a known state calls freshDatabase or drops what it checks first.
class TestSetup : public QObject {
    Q_OBJECT

    PrivateServer server;
    // Every file a test writes lives here (fixtures, hives, logs of the tool); the folder and its
    // contents go when the object is destroyed at the end of the run.
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    // The option pair that sends a run of the tool to the private server's socket; append it to
    // the arguments of each command that logs in as the administrator.
    QStringList admin() const { return {QStringLiteral("--admin-socket"), server.socketPath()}; }
    // The same socket for calls made straight into the setup library (setUpDatabase, importWords),
    // which take options rather than arguments.
    kv::setup::AdminOptions adminOptions() const
    {
        kv::setup::AdminOptions options;
        options.socket = server.socketPath().toStdString();
        return options;
    }

    // kv with its table and the account kvtest, as the tool leaves them.
    void freshDatabase()
    {
        // Both accounts go, kvtest and the one "all" makes by default, so a test that expects an
        // account to be created does not find one left by an earlier test.
        server.exec(QStringLiteral("DROP DATABASE IF EXISTS kv"));
        server.exec(QStringLiteral("DROP USER IF EXISTS kvtest@localhost, kwisvinder@localhost"));
        std::ostringstream out;
        // The last argument false keeps an existing password; passwordReachesNoServerLog passes
        // true to reset it. The password "eerste" set here is the one secondRunChangesNothing
        // later expects still to work. Output is dropped.
        kv::setup::setUpDatabase(adminOptions(), "kvtest", "eerste", false, out);
    }

    // kvls as a setup before the covering key made it: with this key on woord.
    // The table as earlier setups made it: the seven columns and the key.
    void earlierWordTable(const QString& key)
    {
        // The table is dropped and made again without the id column and with only the given key,
        // so the conversion tests start from a table that differs from what setup makes now.
        server.exec(QStringLiteral("DROP TABLE kv.kvls"));
        const QString earlier =
            QStringLiteral("CREATE TABLE kv.kvls (woord VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NULL, "
                           "lengte VARCHAR(3) NULL, veld3 VARCHAR(50) NULL, veld4 VARCHAR(50) NULL, veld5 VARCHAR(50) NULL, "
                           "veld6 VARCHAR(50) NULL, veld7 VARCHAR(50) NULL, %1) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 "
                           "COLLATE=utf8mb4_unicode_520_ci")
                .arg(key);
        // Guards against a key text that did not land in the statement, which would otherwise make
        // a table without the key under test.
        QVERIFY(earlier.contains(key));
        server.exec(earlier);
    }

    QList<QStringList> rows()
    {
        // ORDER BY BINARY sorts by bytes rather than by the column's case-insensitive collation,
        // so "Bob" and "IJssel" come before "bob" and every run gets the same order to compare.
        return server.select(
            QStringLiteral("SELECT woord, lengte, veld3, veld4, veld5, veld6, veld7 FROM kv.kvls ORDER BY BINARY woord"));
    }

    // Keeps only the first column, the word, for comparing with a plain list such as FixtureWords.
    static QStringList words(const QList<QStringList>& rows)
    {
        QStringList result;
        for (const QStringList& row : rows)
            result << row.first();
        return result;
    }

    // A folder of its own under dir that other users may enter (dir is
    // root's and private otherwise), for a test that acts as another user.
    // Null when that fails.
    std::unique_ptr<QTemporaryDir> openFolder(const QString& name)
    {
        // The XXXXXX part is replaced by QTemporaryDir with random characters; the folder is
        // removed when the returned pointer is destroyed.
        auto folder = std::make_unique<QTemporaryDir>(dir.filePath(name + QStringLiteral("-XXXXXX")));
        // dir gets search-only rights for group and others (no read), so another user can reach
        // the new folder by its name without listing dir; the folder itself gets read and search
        // for others. The && stops at the first step that fails.
        const bool open =
            QFile::setPermissions(dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther) &&
            folder->isValid() &&
            QFile::setPermissions(folder->path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        // std::move is needed because a conditional expression is not a plain local name, so the
        // unique_ptr would not be moved out by itself.
        return open ? std::move(folder) : nullptr;
    }

    // Logging in is not enough: the account must also be allowed to select the kv database, so an
    // account without rights there counts as unable to log in.
    bool canLogIn(const QString& user, const QString& password)
    {
        kv::Connection connection;
        return connection.connect("localhost", user.toStdString(), password.toStdString()) && connection.selectDatabase("kv");
    }

private slots:
    // Runs once before every test. The temporary folder must exist before the environment variable
    // below points into it.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Nothing here may reach the real hive of whoever runs the tests.
        qputenv("KWISVINDER_REGISTRY", QFile::encodeName(path(QStringLiteral("default.reg"))));
        // Started after the variable is set, so nothing the server helper does can read a hive
        // from before.
        server.start();
    }

    void importCountsAndRows()
    {
        // In the fixture, eight lines are words the tool takes: kaas, IJssel, ideeën, Bob, the
        // ten-letter accented word, auto's, e-mail and kwast (trimmed of spaces and CR). The table
        // already holds ideeën, so 7 are added and 1 is "al aanwezig"; "Bob" is added beside
        // "bob", so the comparison heeds case.
        freshDatabase();
        // The maintainer's: one the list has too, one that differs in case only.
        server.insertWords({QStringLiteral("bob"), QStringLiteral("ideeën")});
        writeFile(path(QStringLiteral("fixture.txt")), Fixture);

        // Runs the built tool as its own process, not runDirect, so the whole path through the
        // tool's main is covered once.
        const Run run = runTool(QStringList{QStringLiteral("import"), path(QStringLiteral("fixture.txt"))} + admin());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        // Eleven reason lines, one per rejected line of the fixture: a, abcdefghijk, ad hoc, m2,
        // the typographic apostrophe, aanvals-, a.s., a+b, the line that is no valid UTF-8, the
        // second kaas and the empty line. The summary expects 10 skipped, so the empty line gets a
        // reason line but is not in that total.
        const QMap<QString, int> expected{
            {QStringLiteral("toegevoegd"), 7},
            {QStringLiteral("al aanwezig"), 1},
            {QStringLiteral("overgeslagen"), 10},
            {QStringLiteral("te kort (minder dan 2 letters)"), 1},
            {QStringLiteral("te lang (meer dan 10 letters)"), 1},
            {QStringLiteral("met spatie"), 1},
            {QStringLiteral("met cijfer"), 1},
            {QStringLiteral("met apostrof"), 1},
            {QStringLiteral("met koppelteken"), 1},
            {QStringLiteral("met punt"), 1},
            {QStringLiteral("met ander teken"), 1},
            {QStringLiteral("geen geldige UTF-8"), 1},
            {QStringLiteral("dubbel in de lijst"), 1},
            {QStringLiteral("lege regel"), 1},
        };
        QCOMPARE(reportCounts(run.out), expected);

        // Byte-wise order: capitals first.
        const QList<QStringList> expectedRows{
            {QStringLiteral("Bob"), QStringLiteral("3")},         {QStringLiteral("IJssel"), QStringLiteral("6")},
            {QStringLiteral("auto's"), QStringLiteral("6")},      {QStringLiteral("bob"), QStringLiteral("3")},
            {QStringLiteral("e-mail"), QStringLiteral("6")},      {QStringLiteral("ideeën"), QStringLiteral("6")},
            {QStringLiteral("kaas"), QStringLiteral("4")},        {QStringLiteral("kwast"), QStringLiteral("5")},
            {QStringLiteral("ééééééééëë"), QStringLiteral("10")},
        };
        // Nine rows: the seven added and the two the test put in first. The length column counts
        // letters, not bytes: 6 for IJssel and 10 for the accented word of 20 bytes.
        const QList<QStringList> stored = rows();
        QCOMPARE(stored.size(), expectedRows.size());
        for (qsizetype i = 0; i < stored.size(); ++i) {
            QCOMPARE(stored[i].mid(0, 2), expectedRows[i]);
            // Every stored row has the text null in each of the five other columns, the same value
            // the earlier tables hold for them.
            QCOMPARE(stored[i].mid(2), QStringList(5, QStringLiteral("null")));
        }
    }

    void secondRunChangesNothing()
    {
        freshDatabase();
        writeFile(path(QStringLiteral("fixture.txt")), Fixture);
        const QStringList import = QStringList{QStringLiteral("import"), path(QStringLiteral("fixture.txt"))} + admin();
        // Runs in this process, which is quicker than starting the tool and leaves the same rows.
        QCOMPARE(runDirect(import).exitCode, 0);
        // Added only after the first import, so the second import must leave a word alone that is
        // not in the list.
        server.insertWords({QStringLiteral("kwis")}); // the maintainer's own word
        const QList<QStringList> before = rows();

        const Run again = runDirect(import);
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QCOMPARE(reportCounts(again.out).value(QStringLiteral("toegevoegd")), 0);
        // All eight words the fixture yields are now in the table, so the second run reports each
        // as already there and adds none.
        QCOMPARE(reportCounts(again.out).value(QStringLiteral("al aanwezig")), FixtureWords.size());
        // The rows compare equal only if the second run neither removed "kwis" nor added or
        // changed anything.
        QCOMPARE(rows(), before);

        // A second database run keeps the account's password unless told otherwise.
        const QStringList database{QStringLiteral("database"), QStringLiteral("--user"), QStringLiteral("kvtest"),
                                   QStringLiteral("--password"), QStringLiteral("tweede")};
        // A second database run with another password must leave "eerste" in force; only with
        // --reset-password does "tweede" become the account's password.
        const Run kept = runDirect(database + admin());
        QVERIFY2(kept.exitCode == 0, qPrintable(kept.err));
        QVERIFY(canLogIn(QStringLiteral("kvtest"), QStringLiteral("eerste")));
        QVERIFY(!canLogIn(QStringLiteral("kvtest"), QStringLiteral("tweede")));
        const Run reset = runDirect(database + admin() + QStringList{QStringLiteral("--reset-password")});
        QVERIFY2(reset.exitCode == 0, qPrintable(reset.err));
        QVERIFY(canLogIn(QStringLiteral("kvtest"), QStringLiteral("tweede")));
        // Changing the password must not touch the words.
        QCOMPARE(rows(), before);

        // The account may read and change words, and nothing else.
        const QList<QStringList> grants = server.select(QStringLiteral("SHOW GRANTS FOR kvtest@localhost"));
        // Two grant lines are expected; the second must begin with exactly these four rights on
        // kv, so a broader grant such as all privileges would not match.
        QCOMPARE(grants.size(), 2);
        QVERIFY2(grants[1].first().startsWith(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON `kv`.*")),
                 qPrintable(grants[1].first()));
    }

    // A table an earlier setup made (its key on woord alone, or the key
    // holding every column but no primary key) becomes the table this
    // version makes; every row stays, byte for byte, duplicates and NULLs
    // included; a second run changes nothing.
    void convertKeepsEveryRowAndIsIdempotent_data()
    {
        // Each row's key text goes into earlierWordTable as the table's only key.
        QTest::addColumn<QString>("key");
        QTest::newRow("key on woord alone") << QStringLiteral("KEY woord (woord)");
        QTest::newRow("key on every column") << QStringLiteral("KEY woord (woord, lengte, veld3, veld4, veld5, veld6, veld7)");
    }
    void convertKeepsEveryRowAndIsIdempotent()
    {
        QFETCH(QString, key);
        // The counter of the primary key is the table's state, not its layout.
        auto layout = [this] {
            QList<QStringList> create = server.select(QStringLiteral("SHOW CREATE TABLE kv.kvls"));
            static const QRegularExpression counter(QStringLiteral(" AUTO_INCREMENT=\\d+"));
            for (QStringList& row : create)
                row.replaceInStrings(counter, QString());
            return create;
        };
        freshDatabase();
        // The layout a fresh setup makes, which the conversion must reach.
        const QList<QStringList> madeNow = layout();
        earlierWordTable(key);
        // Eight rows that a careless copy could lose or merge: two identical kaas rows, Bob beside
        // bob, ideeën beside ideeen, a row of only NULLs and one mixing NULL with text.
        server.exec(
            QStringLiteral("INSERT INTO kv.kvls VALUES ('Bob','3','null','null','null','null','null'), "
                           "('bob','3','null','null','null','null','null'), ('ideeën','6','null','null','null','null','null'), "
                           "('ideeen','6','null','null','null','null','null'), ('kaas','4','a','b','c','d','e'), "
                           "('kaas','4','a','b','c','d','e'), (NULL,NULL,NULL,NULL,NULL,NULL,NULL), "
                           "('IJssel','6',NULL,'x',NULL,'y',NULL)"));
        // HEX compares bytes rather than collated text, and IFNULL turns NULL into "-", which no
        // HEX value equals, so the text null and a real NULL stay apart. Sorting on all seven
        // columns makes the order independent of how the rows are stored.
        const QString everyRow = QStringLiteral(
            "SELECT IFNULL(HEX(woord),'-'), IFNULL(HEX(lengte),'-'), IFNULL(HEX(veld3),'-'), IFNULL(HEX(veld4),'-'), "
            "IFNULL(HEX(veld5),'-'), IFNULL(HEX(veld6),'-'), IFNULL(HEX(veld7),'-') FROM kv.kvls ORDER BY 1, 2, 3, 4, 5, 6, 7");
        const QList<QStringList> before = server.select(everyRow);
        QCOMPARE(before.size(), 8);
        // The earlier table must differ from the fresh one; otherwise matching madeNow after the
        // conversion would prove nothing.
        QVERIFY(layout() != madeNow);

        const QStringList convert = QStringList{QStringLiteral("omzetten")} + admin();
        const Run run = runTool(convert);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The report counts all eight rows and says none were lost.
        QVERIFY2(run.out.contains(QStringLiteral("omgezet")) && run.out.contains(QStringLiteral("8 woorden, alle behouden")),
                 qPrintable(run.out));
        QCOMPARE(server.select(everyRow), before);
        QCOMPARE(layout(), madeNow);

        // The second run finds the table already converted and reports the same eight words
        // without changing a row or the layout.
        const Run again = runTool(convert);
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QVERIFY2(again.out.contains(QStringLiteral("al; er is niets veranderd (8 woorden)")), qPrintable(again.out));
        QCOMPARE(server.select(everyRow), before);
        QCOMPARE(layout(), madeNow);

        // The copy stays, but the word is not taken a third time; another
        // word is, and gets a number after the rows that were there.
        QVERIFY2(run.out.contains(QStringLiteral("1 daarvan stonden er al eerder in")), qPrintable(run.out));
        kv::Connection connection;
        QVERIFY(connection.connect(server.rootParams()));
        // Another kaas is refused even though two kaas rows stayed; 1062 is the server's error
        // number for a duplicate key.
        QVERIFY(!connection.query("INSERT INTO kv.kvls VALUES ('kaas','4','null','null','null','null','null')"));
        QCOMPARE(connection.errorNumber(), 1062u);
        QVERIFY(connection.query("INSERT INTO kv.kvls VALUES ('kaal','4','null','null','null','null','null')"));
        // The new word's id is above 8, the number of rows the conversion kept, so it is numbered
        // after them.
        QCOMPARE(server.select(QStringLiteral("SELECT id > 8 FROM kv.kvls WHERE woord = 'kaal'")),
                 QList<QStringList>{{QStringLiteral("1")}});
    }

    // A unique key on woord is a maintainer's guarantee: converting keeps it
    // and puts the key with every column beside it, which the search reads.
    void convertKeepsAUniqueKey()
    {
        freshDatabase();
        // The collation of the column is case-insensitive, so this unique key also treats "KAAS"
        // as "kaas".
        earlierWordTable(QStringLiteral("UNIQUE KEY woord (woord)"));
        server.insertWords({QStringLiteral("kaas"), QStringLiteral("klaar"), QStringLiteral("krant")});

        const Run run = runTool(QStringList{QStringLiteral("omzetten")} + admin());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("de unieke sleutel woord blijft")) &&
                     run.out.contains(QStringLiteral("3 woorden, alle behouden")),
                 qPrintable(run.out));
        const QString table = server.select(QStringLiteral("SHOW CREATE TABLE kv.kvls")).at(0).at(1);
        QVERIFY2(table.contains(QStringLiteral("UNIQUE KEY `woord` (`woord`)")), qPrintable(table));
        QVERIFY2(
            table.contains(QStringLiteral("KEY `woord_volledig` (`woord`,`lengte`,`veld3`,`veld4`,`veld5`,`veld6`,`veld7`)")),
            qPrintable(table));
        // insertWords throws std::runtime_error when the server refuses the row; the unique key
        // the conversion kept is what refuses it here.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, server.insertWords({QStringLiteral("KAAS")}));
        // The pattern k_a__ matches klaar and krant but not kaas. The plan must use
        // woord_volledig, and its last column (Extra) must say "Using index", meaning the search
        // reads that key without going to the rows.
        const QStringList plan =
            server.select(QStringLiteral("EXPLAIN SELECT * FROM kv.kvls WHERE woord LIKE 'k_a__' ORDER BY woord")).at(0);
        QVERIFY2(plan.contains(QStringLiteral("woord_volledig")) && plan.last().contains(QStringLiteral("Using index")),
                 qPrintable(plan.join(QLatin1Char(' '))));

        const Run again = runTool(QStringList{QStringLiteral("omzetten")} + admin());
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        // A second conversion of a table that keeps a unique key also changes nothing.
        QVERIFY2(again.out.contains(QStringLiteral("er is niets veranderd (3 woorden)")), qPrintable(again.out));
    }

    // Words the program adds while the key is built are no false alarm: the
    // conversion keeps every word, and says how many came in meanwhile.
    void convertWhileWordsAreAdded()
    {
        freshDatabase();
        earlierWordTable(QStringLiteral("KEY woord (woord)"));
        // 50000 rows, w1 to w50000, make building the key take long enough for the writer below to
        // add words meanwhile.
        server.exec(QStringLiteral("INSERT INTO kv.kvls SELECT CONCAT('w', seq), '6', 'null', 'null', 'null', 'null', 'null' "
                                   "FROM kv.seq_1_to_50000"));

        // Both are atomic because the writer thread and the test thread use them at the same time;
        // done stops the writer, added counts its inserts that succeeded.
        std::atomic<bool> done{false};
        std::atomic<int> added{0};
        // The writer uses its own connection. When it cannot connect it ends at once, added stays
        // 0 and the wait below times out.
        std::thread writer([&] {
            kv::Connection c;
            if (!c.connect(server.rootParams()))
                return;
            // Each a new word: the converted table takes a word only once.
            for (int n = 0; !done; ++n)
                if (c.query("INSERT INTO kv.kvls VALUES ('erbij" + std::to_string(n) +
                            "', '5', 'null', 'null', 'null', 'null', 'null')"))
                    ++added;
        });
        // Waits until the writer has added a word, so the conversion surely starts while inserts
        // are going on.
        QTRY_VERIFY(added > 0);
        const Run run = runTool(QStringList{QStringLiteral("omzetten")} + admin());
        // The writer stops only after the tool has ended, and join makes added final before it is
        // read.
        done = true;
        writer.join();
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("alle behouden; intussen kwamen er")), qPrintable(run.out));
        // Every word the writer got in survived: the table holds the 50000 first rows plus each
        // successful insert.
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.kvls")).at(0).at(0), QString::number(50000 + added));
    }

    // Nothing to convert, or a table of another make: said so, nothing touched.
    void convertLeavesOtherTablesAlone_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("message");
        // A null table text means the test drops kvls and makes nothing in its place.
        QTest::newRow("no table") << QString() << QStringLiteral("bestaat niet");
        // A table with only the woord column is of another build; the conversion must refuse it.
        QTest::newRow("other columns") << QStringLiteral("CREATE TABLE kv.kvls (woord VARCHAR(10), KEY woord (woord))")
                                       << QStringLiteral("andere opbouw");
    }
    void convertLeavesOtherTablesAlone()
    {
        QFETCH(QString, table);
        QFETCH(QString, message);
        freshDatabase();
        server.exec(QStringLiteral("DROP TABLE kv.kvls"));
        if (!table.isEmpty())
            server.exec(table);
        const QList<QStringList> before =
            table.isEmpty() ? QList<QStringList>() : server.select(QStringLiteral("SHOW CREATE TABLE kv.kvls"));
        const Run run = runTool(QStringList{QStringLiteral("omzetten")} + admin());
        // Exit code 1 is a failure at work; both cases stop the tool with the message of the row.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        if (!table.isEmpty())
            QCOMPARE(server.select(QStringLiteral("SHOW CREATE TABLE kv.kvls")), before);
    }

    void failedImportLeavesTableUnchanged()
    {
        freshDatabase();
        server.insertWords({QStringLiteral("kwis")});
        // The table with only "kwis", which both failing runs must leave as it is.
        const QList<QStringList> before = rows();

        // The server refuses one word in the third batch of two, after two
        // batches went in.
        server.exec(QStringLiteral("CREATE TRIGGER kv.weiger BEFORE INSERT ON kv.kvls FOR EACH ROW "
                                   "IF NEW.woord = 'fout' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'geweigerd'; "
                                   "END IF"));
        // With --batch-size 2 the words go in as aap and noot, then mies and wim, then fout and
        // zus; the trigger refuses fout, so two batches are in before the failure, and the rows
        // comparing equal show those were undone too.
        writeFile(path(QStringLiteral("fout.txt")), "aap\nnoot\nmies\nwim\nfout\nzus\n");
        const Run refused = runDirect(QStringList{QStringLiteral("import"), path(QStringLiteral("fout.txt")),
                                                  QStringLiteral("--batch-size"), QStringLiteral("2")} +
                                      admin());
        // The trigger goes before any check, because a failed QCOMPARE returns from the test and
        // would leave it refusing words for the tests that follow.
        server.exec(QStringLiteral("DROP TRIGGER kv.weiger"));
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("geweigerd")), qPrintable(refused.err));
        QCOMPARE(rows(), before);

        // A list that does not exist fails with its path in the message and leaves the table as it
        // was.
        const QString missing = path(QStringLiteral("bestaat-niet.txt"));
        const Run unreadable = runDirect(QStringList{QStringLiteral("import"), missing} + admin());
        QCOMPARE(unreadable.exitCode, 1);
        QVERIFY2(unreadable.err.contains(missing), qPrintable(unreadable.err));
        QCOMPARE(rows(), before);
    }

    // Two runs of the same command at once: the second waits for the first,
    // both end well, and the tables are as one run leaves them.
    void concurrentRunsWaitForEachOther_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("import") << QStringLiteral("import");
        QTest::newRow("gangbaarheid") << QStringLiteral("gangbaarheid");
    }
    void concurrentRunsWaitForEachOther()
    {
        QFETCH(QString, command);
        freshDatabase();
        // Enough words that one run is still busy when the other starts.
        QByteArray list;
        // Each word is "w" followed by the base-26 digits of i + 26, lowest digit first. For i =
        // 0: 26 gives a, then 1 gives b, so "wab"; i = 1 gives "wbb". Adding 26 gives at least two
        // letters, and distinct numbers give distinct words, so the list holds 30000 different
        // words.
        for (int i = 0; i < 30000; ++i) {
            QByteArray word = "w";
            for (int n = i + 26; n > 0; n /= 26)
                word += char('a' + n % 26);
            list += word + "\n";
        }
        writeFile(path(QStringLiteral("veel.txt")), list);
        // The lexicon's counts for wab and wbb, 30 and 20, are what the sum of 50 below checks.
        writeFile(path(QStringLiteral("tellingen.lex")), "30 wab N():30\n20 wbb N():20\n");
        // For gangbaarheid the words must already be in the table, so they are imported first, in
        // this process.
        if (command == QLatin1String("gangbaarheid"))
            QCOMPARE(runDirect(QStringList{QStringLiteral("import"), path(QStringLiteral("veel.txt"))} + admin()).exitCode, 0);
        const QStringList arguments = (command == QLatin1String("import") ? QStringList{command, path(QStringLiteral("veel.txt"))}
                                                                          : QStringList{command, QStringLiteral("--lexicon"),
                                                                                        path(QStringLiteral("tellingen.lex"))}) +
            admin();
        QProcess first;
        QProcess second;
        // KV_SETUP_TOOL is the path of the built tool; both processes start at once with the same
        // arguments.
        first.start(QStringLiteral(KV_SETUP_TOOL), arguments);
        second.start(QStringLiteral(KV_SETUP_TOOL), arguments);
        for (QProcess* run : {&first, &second}) {
            QVERIFY(run->waitForFinished(120000));
            QVERIFY2(run->exitCode() == 0, run->readAllStandardError().constData());
        }
        // Two imports of the same list at once must leave each word once, compared by bytes.
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT BINARY woord) FROM kv.kvls")).at(0),
                 (QStringList{QStringLiteral("30000"), QStringLiteral("30000")}));
        if (command == QLatin1String("gangbaarheid")) {
            // The counts land once: 30000 rows in zoekvorm with a total of 50, not 100.
            QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*), SUM(aantal) FROM kv.zoekvorm")).at(0),
                     (QStringList{QStringLiteral("30000"), QStringLiteral("50")}));
            // The backslash makes the underscore in LIKE literal, so this lists tables whose names
            // start with "zoekvorm_"; only zoekvorm_wachtrij may remain, so no run left a working
            // table behind.
            QCOMPARE(server.select(QStringLiteral("SHOW TABLES FROM kv LIKE 'zoekvorm\\_%'")),
                     (QList<QStringList>{{QStringLiteral("zoekvorm_wachtrij")}}));
        }
    }

    // While another run holds the setup's lock a command says so and waits,
    // touching nothing, and goes on once it is free.
    void aRunWaitsForTheOneBusy()
    {
        freshDatabase();
        writeFile(path(QStringLiteral("twee.txt")), "kaas\nkwast\n");
        // Another run's lock, taken as a run takes it.
        kv::Connection holder;
        QVERIFY(holder.connect(server.rootParams()));
        kv::setup::ensureSetupDatabase(holder);
        QVERIFY(holder.query("USE kvbeheer"));
        QVERIFY(holder.query("START TRANSACTION"));
        QVERIFY(holder.query(kv::setup::takeSetupLock(0).text()));
        QProcess run;
        run.start(QStringLiteral(KV_SETUP_TOOL),
                  QStringList{QStringLiteral("import"), path(QStringLiteral("twee.txt"))} + admin());
        QByteArray said;
        // Adds each new chunk of output to what was read before, since a single read may hold only
        // part of the message; waits up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT((said += run.readAllStandardOutput()).contains("werkt nu aan de database; deze wacht"), 20000);
        // The message names the connection that holds the lock, by the id the server gives it.
        QVERIFY2(said.contains("(verbinding " + QByteArray::number(qulonglong(holder.threadId())) + ")"), said.constData());
        // A second later the run has still not ended, so it waits rather than failing.
        QVERIFY(!run.waitForFinished(1000));
        // While waiting it has written no word.
        QCOMPARE(rows().size(), 0);
        // Ending the transaction frees the lock; the run then goes on and adds both words.
        QVERIFY(holder.query("ROLLBACK"));
        QVERIFY(run.waitForFinished(30000));
        QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
        QCOMPARE(rows().size(), 2);
    }

    void registryIsWhatTheProgramReads()
    {
        // The folder nieuw does not exist yet, so the tool must make it.
        const QString hive = path(QStringLiteral("nieuw/registry.reg"));
        const Run run = runTool({QStringLiteral("registry"), QStringLiteral("--hive"), hive, QStringLiteral("--host"),
                                 QStringLiteral("localhost"), QStringLiteral("--user"), QStringLiteral("kvtest"),
                                 QStringLiteral("--password"), QStringLiteral("ge\"heim\\ 1"), QStringLiteral("--name"),
                                 QStringLiteral("Lokale server")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        struct stat info { };
        QCOMPARE(::stat(QFile::encodeName(hive).constData(), &info), 0);
        // Only the owner may read or write the hive, since it holds a password.
        QCOMPARE(info.st_mode & 0777, 0600u);

        // The program's read functions find their hive through this variable, so it points at the
        // new hive for these reads and back at default.reg afterwards.
        qputenv("KWISVINDER_REGISTRY", QFile::encodeName(hive));
        QCOMPARE(kv::readActiveConfiguration(), std::string("1"));
        QCOMPARE(kv::readConfigurationName(1), std::string("Lokale server"));
        std::string host, user, password;
        kv::ReadConfiguration("1", host, user, password);
        QCOMPARE(host, std::string("localhost"));
        QCOMPARE(user, std::string("kvtest"));
        QCOMPARE(password, std::string("ge\"heim\\ 1"));
        qputenv("KWISVINDER_REGISTRY", QFile::encodeName(path(QStringLiteral("default.reg"))));

        // The other four are there, empty, ready for the options dialog.
        const kv::Hive written = *kv::HiveFile(hive.toStdString()).load();
        const std::string key(kv::ConfigurationKey);
        // Configuration 1 holds the given values; each other configuration number must have its
        // name value and an empty Host, User and Password.
        for (int n = 2; n <= kv::ConfigurationCount; ++n) {
            const std::string sub = key + '\\' + std::to_string(n);
            QVERIFY(written.value(key, "Naam" + std::to_string(n)));
            for (const char* name : {"Host", "User", "Password"}) {
                const kv::HiveValue* value = written.value(sub, name);
                QVERIFY2(value && value->text.empty(), name);
            }
        }
    }

    void registryKeepsWhatIsThere()
    {
        const QString hive = path(QStringLiteral("bestaand.reg"));
        // An existing hive whose active configuration is 2, with settings of its own.
        PrivateServer::writeConfigurationHive(hive, QStringLiteral("2"),
                                              {{QStringLiteral("2"), QStringLiteral("Thuis"), QStringLiteral("db.thuis"),
                                                QStringLiteral("piet"), QStringLiteral("geheim")}});
        QFile file(hive);
        QVERIFY(file.open(QIODevice::Append));
        // A key that has nothing to do with the program, which must survive the tool's write.
        file.write("\n[HKEY_LOCAL_MACHINE\\Software\\Ander]\n\"Kleur\"=\"blauw\"\n");
        file.close();

        const Run run = runDirect({QStringLiteral("registry"), QStringLiteral("--hive"), hive, QStringLiteral("--host"),
                                   QStringLiteral("localhost"), QStringLiteral("--user"), QStringLiteral("nieuw"),
                                   QStringLiteral("--password"), QStringLiteral("x")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        const kv::Hive after = *kv::HiveFile(hive.toStdString()).load();
        const std::string key(kv::ConfigurationKey);
        // The active choice and configuration 2 stay as they were, though the run gave other
        // settings.
        QCOMPARE(after.value(key, "Configuratie")->text, std::string("2"));
        QCOMPARE(after.value(key, "Naam2")->text, std::string("Thuis"));
        QCOMPARE(after.value(key + "\\2", "Host")->text, std::string("db.thuis"));
        QCOMPARE(after.value(key + "\\2", "User")->text, std::string("piet"));
        QCOMPARE(after.value(key + "\\2", "Password")->text, std::string("geheim"));
        QCOMPARE(after.value("Software\\Ander", "Kleur")->text, std::string("blauw"));
        // The other configuration numbers now exist, each with a User value.
        for (int n : {1, 3, 4, 5})
            QVERIFY(after.value(key + '\\' + std::to_string(n), "User"));
    }

    void damagedHiveIsLeftAlone()
    {
        const QString hive = path(QStringLiteral("kapot.reg"));
        // The fourth line is neither a key nor a value, so reading the hive fails there.
        const QByteArray damaged = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\nkapot\n";
        writeFile(hive, damaged);
        writeFile(path(QStringLiteral("fixture.txt")), Fixture);
        // The account nooit must not exist afterwards, which shows that "all" stopped before it
        // made it.
        server.exec(QStringLiteral("DROP USER IF EXISTS nooit@localhost"));

        const QList<QStringList> runs{
            {QStringLiteral("registry"), QStringLiteral("--hive"), hive, QStringLiteral("--host"), QStringLiteral("h"),
             QStringLiteral("--user"), QStringLiteral("u"), QStringLiteral("--password"), QStringLiteral("p")},
            QStringList{QStringLiteral("all"), QStringLiteral("--hive"), hive, QStringLiteral("--words"),
                        path(QStringLiteral("fixture.txt")), QStringLiteral("--user"), QStringLiteral("nooit")} +
                admin(),
        };
        for (const QStringList& arguments : runs) {
            const Run run = runDirect(arguments);
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(hive) && run.err.contains(QStringLiteral("regel 4")), qPrintable(run.err));
            QCOMPARE(readFile(hive), damaged);
        }
        // "all" stopped before it touched the server.
        QVERIFY(server.select(QStringLiteral("SELECT 1 FROM mysql.user WHERE User='nooit'")).isEmpty());
    }

    void allSetsUpOnceAndReusesThePassword()
    {
        // Without kv and without the default account, "all" has to make both from nothing.
        server.exec(QStringLiteral("DROP DATABASE IF EXISTS kv"));
        server.exec(QStringLiteral("DROP USER IF EXISTS kwisvinder@localhost"));
        writeFile(path(QStringLiteral("fixture.txt")), Fixture);
        // The folder alles does not exist yet.
        const QString hive = path(QStringLiteral("alles/registry.reg"));
        // Without WordNet, whose import takes minutes: the command skips what is not there.
        const QStringList all = QStringList{QStringLiteral("all"),
                                            QStringLiteral("--words"),
                                            path(QStringLiteral("fixture.txt")),
                                            QStringLiteral("--hive"),
                                            hive,
                                            QStringLiteral("--wordnet"),
                                            path(QStringLiteral("geen"))} +
            admin();

        const Run first = runTool(all);
        QVERIFY2(first.exitCode == 0, qPrintable(first.err + first.out));
        // The first run adds all eight words the fixture yields.
        QCOMPARE(reportCounts(first.out).value(QStringLiteral("toegevoegd")), FixtureWords.size());
        const kv::Hive written = *kv::HiveFile(hive.toStdString()).load();
        const std::string sub = std::string(kv::ConfigurationKey) + "\\1";
        QCOMPARE(written.value(sub, "Host")->text, std::string("localhost"));
        QCOMPARE(written.value(sub, "User")->text, std::string("kwisvinder"));
        const QString password = QString::fromStdString(written.value(sub, "Password")->text);
        // With no password given, the account gets one of exactly 20 letters and digits, stored in
        // the hive.
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{20}$")).match(password).hasMatch(), qPrintable(password));
        QVERIFY(canLogIn(QStringLiteral("kwisvinder"), password));
        // The rows in byte order equal FixtureWords, which is listed in that order.
        QCOMPARE(words(rows()), FixtureWords);
        // It ends saying how to start the program on this hive.
        QVERIFY2(first.out.contains(QStringLiteral("Start Kwisvinder met: KWISVINDER_REGISTRY=") + hive), qPrintable(first.out));

        // The hive's bytes before the second run; if that run made a new password, the file would
        // differ and the old password would no longer log in.
        const QByteArray hiveBefore = readFile(hive);
        const Run second = runTool(all);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err + second.out));
        QCOMPARE(reportCounts(second.out).value(QStringLiteral("toegevoegd")), 0);
        QCOMPARE(readFile(hive), hiveBefore);
        QVERIFY(canLogIn(QStringLiteral("kwisvinder"), password));
        QCOMPARE(words(rows()), FixtureWords);
    }

    // A list that is not there stops "all" before the server or the hive
    // is touched.
    void allChecksTheListFirst()
    {
        // Dropped first, so that its absence at the end shows the server was not touched.
        server.exec(QStringLiteral("DROP USER IF EXISTS nooit@localhost"));
        const QString missing = path(QStringLiteral("geen-lijst.txt"));
        const QString hive = path(QStringLiteral("nooit/registry.reg"));
        const Run run = runDirect(QStringList{QStringLiteral("all"), QStringLiteral("--words"), missing, QStringLiteral("--hive"),
                                              hive, QStringLiteral("--user"), QStringLiteral("nooit")} +
                                  admin());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(missing), qPrintable(run.err));
        QVERIFY(server.select(QStringLiteral("SELECT 1 FROM mysql.user WHERE User='nooit'")).isEmpty());
        // The hive was not written either.
        QVERIFY(!QFileInfo::exists(hive));
    }

    // Another session holding the table makes the import fail with the
    // server's lock timeout and a word on what to do, not a "lost server"
    // from the client's read timeout; the table is left as it was.
    void busyTableIsNamed()
    {
        freshDatabase();
        kv::Connection holder;
        QVERIFY(holder.connect(server.rootParams()));
        // The open transaction with an uncommitted row holds a lock on the table that the import
        // must wait for, until the server's lock wait timeout ends it.
        QVERIFY(holder.query("START TRANSACTION"));
        QVERIFY(holder.query("INSERT INTO kv.kvls VALUES ('bezet','5','null','null','null','null','null')"));

        writeFile(path(QStringLiteral("fixture.txt")), Fixture);
        const Run run = runDirect(QStringList{QStringLiteral("import"), path(QStringLiteral("fixture.txt"))} + admin());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("bezet")) && run.err.contains(QStringLiteral("Lock wait timeout")),
                 qPrintable(run.err));
        // After the rollback the table is empty: neither the holder's row nor any of the import's
        // words stayed.
        QVERIFY(holder.query("ROLLBACK"));
        QVERIFY(rows().isEmpty());
    }

    void badInputAndUnreachableServer_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        // Exit code 1 for a failure at work (wrong password, no server), 2 for a command line the
        // tool does not take.
        const QStringList database{QStringLiteral("database"), QStringLiteral("--user"), QStringLiteral("kvtest"),
                                   QStringLiteral("--password"), QStringLiteral("x")};
        // The message names the option to check, --admin-password.
        QTest::newRow("wrong admin password")
            << database + admin() + QStringList{QStringLiteral("--admin-password"), QStringLiteral("fout")} << 1
            << QStringLiteral("--admin-password");
        // A socket path where nothing listens.
        QTest::newRow("no server on the socket")
            << database + QStringList{QStringLiteral("--admin-socket"), path(QStringLiteral("geen.sock"))} << 1
            << QStringLiteral("Draait de server?");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("import"), QStringLiteral("x"), QStringLiteral("--snel")}
                                        << 2 << QStringLiteral("Onbekende optie --snel");
        QTest::newRow("missing password") << QStringList{QStringLiteral("database"), QStringLiteral("--user"),
                                                         QStringLiteral("kvtest")}
                                          << 2 << QStringLiteral("--password ontbreekt");
        QTest::newRow("batch size not a number")
            << QStringList{QStringLiteral("import"), QStringLiteral("x"), QStringLiteral("--batch-size"), QStringLiteral("veel")}
            << 2 << QStringLiteral("--batch-size verwacht een getal");
    }

    void badInputAndUnreachableServer()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run run = runTool(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    // With the general and the slow log on, creating the account and
    // resetting its password leave the password in no server log; the
    // account still logs in with it.
    void passwordReachesNoServerLog()
    {
        // The slow log goes into the server's own folder, beside the general and error logs read
        // below.
        const QString slowLog = QDir(server.directory()).filePath(QStringLiteral("slow.log"));
        server.exec(QStringLiteral("SET GLOBAL slow_query_log_file='%1'").arg(slowLog));
        // With a threshold of 0 every statement counts as slow, so the account statements surely
        // reach the slow log.
        server.exec(QStringLiteral("SET GLOBAL long_query_time=0"));
        server.exec(QStringLiteral("SET GLOBAL slow_query_log=1"));
        server.exec(QStringLiteral("DROP USER IF EXISTS kvlog@localhost"));
        // Two passwords distinctive enough that finding them in a log could only come from these
        // calls.
        const std::string first = "Eerste-Geheim-4711";
        const std::string second = "Tweede-Geheim-0815";

        std::ostringstream out;
        kv::setup::setUpDatabase(adminOptions(), "kvlog", first, false, out);
        QVERIFY(canLogIn(QStringLiteral("kvlog"), QString::fromStdString(first)));
        // The fourth argument true resets the password, so the second one replaces the first.
        kv::setup::setUpDatabase(adminOptions(), "kvlog", second, true, out);
        QVERIFY(canLogIn(QStringLiteral("kvlog"), QString::fromStdString(second)));
        QVERIFY(!canLogIn(QStringLiteral("kvlog"), QString::fromStdString(first)));
        // Turned off again so later tests do not fill the slow log.
        server.exec(QStringLiteral("SET GLOBAL slow_query_log=0"));

        QByteArray logs;
        // A log that does not exist reads as empty and adds nothing.
        for (const QString& name : {QStringLiteral("general.log"), QStringLiteral("error.log"), QStringLiteral("slow.log")})
            logs += readFile(QDir(server.directory()).filePath(name));
        // Both statements did reach the logs, so their absence below means something.
        QVERIFY(logs.contains("CREATE USER 'kvlog'@'localhost'"));
        QVERIFY(logs.contains("ALTER USER 'kvlog'@'localhost'"));
        QVERIFY(readFile(slowLog).contains("ALTER USER 'kvlog'@'localhost'"));
        QVERIFY(!logs.contains(first.c_str()));
        QVERIFY(!logs.contains(second.c_str()));

        // The hash is the server's own.
        for (const QString& password : {QStringLiteral("x"), QStringLiteral("wachtwo\u00F6rd 'met' \\ tekens"), QString()}) {
            // Backslashes are doubled before quotes are escaped: the other way round, the
            // backslash added before each quote would be doubled too and the literal would end
            // early. For example a'b becomes a\'b, not a\\'b.
            const QString server_hash = server
                                            .select(QStringLiteral("SELECT PASSWORD('%1')")
                                                        .arg(QString(password)
                                                                 .replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
                                                                 .replace(QStringLiteral("'"), QStringLiteral("\\'"))))
                                            .first()
                                            .first();
            // The hash the library computes must equal the one the server computes for the same
            // password.
            QCOMPARE(QString::fromStdString(kv::setup::nativePasswordHash(password.toStdString())), server_hash);
        }
    }

    // A line far past any word's length is skipped unread and counted; the
    // words around it go in.
    void overlongLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("imported");
        QTest::addColumn<int>("overlong");
        // 2 << 20 is 2 MiB of "a" with no line break: one overlong line and no word.
        QTest::newRow("2 MB in one line") << QByteArray(2 << 20, 'a') << 0 << 1;
        QTest::newRow("between words, no final line break")
            << "kaas\n" + QByteArray(3 << 20, '\0') + "\nkwast\n" + QByteArray(1 << 20, 'b') << 2 << 2;
        // A line of exactly MaxLineBytes is not overlong; it is read and rejected only as too long
        // a word, so kaas goes in and nothing counts as overlong.
        QTest::newRow("at the bound it is only too long a word") << "kaas\n" + QByteArray(int(kv::setup::MaxLineBytes), 'a') +
                "\n" << 1 << 0;
    }

    void overlongLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, imported);
        QFETCH(int, overlong);
        freshDatabase();
        const QString list = path(QStringLiteral("lang.txt"));
        writeFile(list, content);

        // Imports straight through the library, with batches of 2000, to get the counts without
        // parsing output.
        kv::setup::ImportCounts counts = kv::setup::importWords(adminOptions(), list.toStdString(), 2000);
        QCOMPARE(counts.imported, static_cast<unsigned long long>(imported));
        // The skipped counts are kept per reason; LineTooLong is the reason for lines past the
        // bound.
        QCOMPARE(counts.skipped[kv::setup::WordVerdict::LineTooLong], static_cast<unsigned long long>(overlong));
        QCOMPARE(rows().size(), imported);

        std::ostringstream out;
        kv::setup::reportImport(out, list.toStdString(), counts);
        const QMap<QString, int> reported = reportCounts(QString::fromStdString(out.str()));
        // The report writes the bound with a dot grouping thousands, which reportCounts keeps in
        // the label.
        QCOMPARE(reported.value(QStringLiteral("regel te lang (meer dan 4.096 bytes)")), overlong);
        // Skipped is overlong lines plus too long words: 1 + 0, 2 + 0 and 0 + 1 for the three
        // rows.
        QCOMPARE(reported.value(QStringLiteral("overgeslagen")),
                 overlong + reported.value(QStringLiteral("te lang (meer dan 10 letters)")));
    }

    // Run as root with --owner, the tool must not follow a link the user
    // planted to make root create, write or hand over anything outside
    // what the user may write himself.
    void ownerFollowsNoPlantedLink_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::newRow("config folder linked to a root folder") << QStringLiteral("folder");
        QTest::newRow("lock file linked into a root folder") << QStringLiteral("lock");
        QTest::newRow("hive linked to a root file") << QStringLiteral("hive");
        QTest::newRow("hive folder linked to a root folder with a hive") << QStringLiteral("hive folder");
    }

    void ownerFollowsNoPlantedLink()
    {
        QFETCH(QString, plant);
        // Only root can give folders to another user and act as that user.
        if (::geteuid() != 0)
            QSKIP("needs root, as the run command with sudo has");
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);

        // home: the user's, where he may plant what he likes; root: root's
        // folder that he must not reach through it.
        const auto base = openFolder(QStringLiteral("owner"));
        // Both folders below live in a folder others may enter, since the tool acts as nobody
        // there.
        QVERIFY(base);
        const QString home = base->filePath(QStringLiteral("home"));
        const QString root = base->filePath(QStringLiteral("root"));
        QVERIFY(QDir().mkdir(home) && QDir().mkdir(root));
        QCOMPARE(::chown(QFile::encodeName(home).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        // root is root's and only readable by others; nobody cannot write in it.
        QVERIFY(QFile::setPermissions(
            root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        // Root's own hive, with a secret of root's.
        PrivateServer::writeConfigurationHive(root + QStringLiteral("/registry.reg"), QStringLiteral("1"),
                                              {{QStringLiteral("1"), QStringLiteral("Root"), QStringLiteral("db"),
                                                QStringLiteral("root"), QStringLiteral("wortel-geheim")}});
        // Only root may read the hive with root's secret.
        QVERIFY(QFile::setPermissions(root + QStringLiteral("/registry.reg"), QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray rootFile = readFile(root + QStringLiteral("/registry.reg"));
        const QString hiveFolder = home + QStringLiteral("/.config/kwisvinder");
        const QString hive = hiveFolder + QStringLiteral("/registry.reg");
        const auto link = [](const QString& target, const QString& at) {
            return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
        };
        // Four plants: .config itself is a link to root's folder; the lock's name is a link to a
        // file that does not exist yet in root's folder; the hive is a link to root's hive; the
        // hive's folder is a link to root's folder, which holds a hive of that name.
        if (plant == QLatin1String("folder")) {
            QVERIFY(link(root, home + QStringLiteral("/.config")));
        } else {
            QVERIFY(QDir().mkpath(hiveFolder));
            // When the tool follows nothing, these folders are the user's, as they would be in his
            // own home.
            for (const QString& d : {home + QStringLiteral("/.config"), hiveFolder})
                QCOMPARE(::chown(QFile::encodeName(d).constData(), nobody->pw_uid, nobody->pw_gid), 0);
            if (plant == QLatin1String("lock")) {
                QVERIFY(link(root + QStringLiteral("/nologin"), hive + QStringLiteral(".lock")));
            } else if (plant == QLatin1String("hive")) {
                QVERIFY(link(root + QStringLiteral("/registry.reg"), hive));
            } else {
                QVERIFY(QDir(hiveFolder).removeRecursively());
                QVERIFY(link(root, hiveFolder));
            }
        }

        const Run run =
            runDirect({QStringLiteral("registry"), QStringLiteral("--hive"), hive, QStringLiteral("--owner"),
                       QStringLiteral("nobody"), QStringLiteral("--host"), QStringLiteral("localhost"), QStringLiteral("--user"),
                       QStringLiteral("u"), QStringLiteral("--password"), QStringLiteral("p")});
        // Only the lock plant lets the run succeed; each other plant stops the tool with a message
        // naming the user.
        if (plant == QLatin1String("lock")) {
            // The hive is locked through its folder: a file of that name is never opened, so the link leads nowhere.
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        } else {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(QStringLiteral("nobody")), qPrintable(run.err));
        }
        // Root's folder holds what it held, as root's.
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("registry.reg")});
        QCOMPARE(readFile(root + QStringLiteral("/registry.reg")), rootFile);
        // lstat reads the entry itself; both must still belong to uid 0, so nothing was handed to
        // nobody.
        for (const QString& p : {root, root + QStringLiteral("/registry.reg")}) {
            struct stat info { };
            QCOMPARE(::lstat(QFile::encodeName(p).constData(), &info), 0);
            QCOMPARE(info.st_uid, 0u);
        }
        // Nor did root copy its secret into a file of the user's.
        for (QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories); it.hasNext();)
            QVERIFY2(!readFile(it.next()).contains("wortel-geheim"), qPrintable(it.filePath()));
        // runDirect runs in this process, so the tool must have taken back root's identity after
        // acting as the user.
        QCOMPARE(::geteuid(), 0u); // root again after the user's turn
        QCOMPARE(::getegid(), 0u);
    }

    // Without links, everything made for the user is the user's and private.
    void ownerGetsWhatIsMadeForHim()
    {
        if (::geteuid() != 0)
            QSKIP("needs root, as the run command with sudo has");
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        const auto base = openFolder(QStringLiteral("owner"));
        QVERIFY(base);
        const QString home = base->filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkdir(home));
        QCOMPARE(::chown(QFile::encodeName(home).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        // Neither .config nor the folder under it exists yet; the tool makes both.
        const QString hive = home + QStringLiteral("/.config/kwisvinder/registry.reg");

        const QStringList registry{QStringLiteral("registry"),   QStringLiteral("--hive"), hive,
                                   QStringLiteral("--owner"),    QStringLiteral("nobody"), QStringLiteral("--host"),
                                   QStringLiteral("localhost"),  QStringLiteral("--user"), QStringLiteral("u"),
                                   QStringLiteral("--password"), QStringLiteral("p")};
        const Run run = runDirect(registry);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The closing line names the user and the hive to start with.
        QVERIFY2(run.out.contains(QStringLiteral("Start Kwisvinder als gebruiker nobody met: KWISVINDER_REGISTRY=") + hive),
                 qPrintable(run.out));
        // The two folders get 0700 and the hive 0600, all with nobody's uid and gid.
        const QList<QPair<QString, unsigned>> made{
            {home + QStringLiteral("/.config"), 0700}, {home + QStringLiteral("/.config/kwisvinder"), 0700}, {hive, 0600}};
        for (const auto& [p, mode] : made) {
            struct stat info { };
            QCOMPARE(::lstat(QFile::encodeName(p).constData(), &info), 0);
            QCOMPARE(info.st_uid, nobody->pw_uid);
            QCOMPARE(info.st_gid, nobody->pw_gid);
            QCOMPARE(info.st_mode & 0777, mode);
        }
        // Nothing else is left behind: the lock is taken on the folder.
        QCOMPARE(
            QDir(home + QStringLiteral("/.config/kwisvinder")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("registry.reg")});
        // A second run finds the user's file and keeps it his.
        QVERIFY(runDirect(registry).exitCode == 0);
        struct stat info { };
        QCOMPARE(::stat(QFile::encodeName(hive).constData(), &info), 0);
        QCOMPARE(info.st_uid, nobody->pw_uid);
    }

    // A file a user names is read as that user could: with --owner as the
    // owner, and as root without it, through a user's link only to what
    // that user may read. Root's own secret never reaches the word table
    // or the user's hive.
    void namedFilesAreReadAsTheirUser_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {link}, {hive}, {dir}; the administrator's options follow but for registry
        QTest::addColumn<QString>("target"); // what {link} leads to: root's own file or hive, or one anyone may read
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error"); // in the message, when it fails
        // The message when nobody may not read the file named with --owner.
        const QString owner = QStringLiteral("gebruiker 'nobody' mag het niet lezen");
        // The message when the file is reached through a link of nobody's that he may not read.
        const QString link = QStringLiteral("een koppeling van gebruiker 'nobody', die het niet mag lezen");
        // {link} is replaced by the user's link, {hive} by a hive in his home; registry runs
        // without the administrator's options.
        const QStringList registry{"registry",  "--hive", "{hive}", "--owner",         "nobody", "--host",
                                   "localhost", "--user", "u",      "--password-file", "{link}"};
        QTest::newRow("all --words, --owner, root's file")
            << QStringList{"all", "--words", "{link}", "--hive", "{hive}", "--owner", "nobody"} << "root" << 1 << owner;
        QTest::newRow("registry --password-file, --owner, root's file") << registry << "root" << 1 << owner;
        QTest::newRow("registry --password-file, --owner, a file he may read") << registry << "public" << 0 << QString();
        QTest::newRow("import, his link to root's file") << QStringList{"import", "{link}"} << "root" << 1 << link;
        QTest::newRow("import, his link to a file he may read") << QStringList{"import", "{link}"} << "public" << 0 << QString();
        QTest::newRow("database --password-file, his link to root's file")
            << QStringList{"database", "--user", "u", "--password-file", "{link}"} << "root" << 1 << link;
        QTest::newRow("gangbaarheid --lexicon, his link to root's file")
            << QStringList{"gangbaarheid", "--lexicon", "{link}"} << "root" << 1 << link;
        QTest::newRow("betekenissen --dir, his links to root's dictionaries")
            << QStringList{"betekenissen", "--dir", "{dir}"} << "root" << 1 << link;
        // The message when the hive named is a link of nobody's.
        const QString hive = QStringLiteral("Het is een koppeling van gebruiker 'nobody'");
        QTest::newRow("registry --hive, his link to root's hive")
            << QStringList{"registry", "--hive", "{link}", "--host", "h", "--user", "u", "--password", "p"} << "root hive" << 1
            << hive;
        QTest::newRow("all --hive, his link to root's hive")
            << QStringList{"all", "--words", "{words}", "--hive", "{link}"} << "root hive" << 1 << hive;
    }

    void namedFilesAreReadAsTheirUser()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, target);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        if (::geteuid() != 0)
            QSKIP("needs root, as the run command with sudo has");
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        // Empty table, so any word found afterwards came from this run.
        freshDatabase();

        // home: the user's; root: a folder anyone may enter, with root's
        // secret that only root may read and a file anyone may read.
        const auto base = openFolder(QStringLiteral("named"));
        QVERIFY(base);
        const QString home = base->filePath(QStringLiteral("home"));
        const QString root = base->filePath(QStringLiteral("root"));
        QVERIFY(QDir().mkdir(home) && QDir().mkdir(root));
        // Others may enter and list root, but the secret files inside are 0600.
        QVERIFY(QFile::setPermissions(
            root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        // secret gives 0600, otherwise 0644, so nobody may read only the public file.
        const auto rootFile = [&](const QString& name, const QByteArray& content, bool secret) {
            writeFile(root + QLatin1Char('/') + name, content);
            QVERIFY(QFile::setPermissions(root + QLatin1Char('/') + name,
                                          secret ? QFile::ReadOwner | QFile::WriteOwner
                                                 : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        };
        rootFile(QStringLiteral("geheim.txt"), "geheimpje\n", true);
        rootFile(QStringLiteral("openbaar.txt"), "openbaar\n", false);
        // The dictionary pair has root's secret in its first field, so reading it into the table
        // would show up in the check below.
        rootFile(QStringLiteral("nld.index"), "geheimpje\tA\tB\n", true);
        rootFile(QStringLiteral("nld.dict.dz"), "geheimpje", true);
        PrivateServer::writeConfigurationHive(root + QStringLiteral("/registry.reg"), QStringLiteral("1"),
                                              {{QStringLiteral("1"), QStringLiteral("Root"), QStringLiteral("db"),
                                                QStringLiteral("beheerder"), QStringLiteral("geheimpje")}});
        QVERIFY(QFile::setPermissions(root + QStringLiteral("/registry.reg"), QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray rootHive = readFile(root + QStringLiteral("/registry.reg"));
        // What the user plants: links of his own, in a folder of his own.
        const auto plant = [&](const QString& to, const QString& at) {
            QVERIFY(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0);
            QVERIFY(::lchown(QFile::encodeName(at).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
        };
        const QString link = home + QStringLiteral("/lijst.txt");
        // The target row picks root's secret, root's hive or the public file as what the link
        // leads to.
        plant(root +
                  (target == QLatin1String("root")            ? QStringLiteral("/geheim.txt")
                       : target == QLatin1String("root hive") ? QStringLiteral("/registry.reg")
                                                              : QStringLiteral("/openbaar.txt")),
              link);
        const QString dictionaries = home + QStringLiteral("/woordenboeken");
        QVERIFY(QDir().mkdir(dictionaries));
        plant(root + QStringLiteral("/nld.index"), dictionaries + QStringLiteral("/freedict-nld-eng.index"));
        plant(root + QStringLiteral("/nld.dict.dz"), dictionaries + QStringLiteral("/freedict-nld-eng.dict.dz"));
        for (const QString& d : {home, dictionaries})
            QCOMPARE(::chown(QFile::encodeName(d).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        const QString hive = home + QStringLiteral("/registry.reg");

        // {words} points straight at root's public file, not through a link, for the "all" row
        // whose link is the hive.
        for (QString& a : arguments)
            a.replace(QLatin1String("{link}"), link)
                .replace(QLatin1String("{hive}"), hive)
                .replace(QLatin1String("{dir}"), dictionaries)
                .replace(QLatin1String("{words}"), root + QStringLiteral("/openbaar.txt"));
        // registry is the one command without an administrator.
        const Run run = runDirect(arguments + (arguments.first() == QLatin1String("registry") ? QStringList() : admin()));
        // The output and the errors both go into the message, so a failure shows what the run
        // said.
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        QCOMPARE(::geteuid(), 0u); // root again after the user's turn
        // The user name in root's hive never reaches the output.
        QVERIFY2(!run.out.contains(QStringLiteral("beheerder")), qPrintable(run.out));
        QCOMPARE(readFile(root + QStringLiteral("/registry.reg")), rootHive);

        // The secret is nowhere the user can see it; what he may read arrived.
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.kvls WHERE woord = 'geheimpje'")).value(0).value(0),
                 QStringLiteral("0"));
        for (QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories); it.hasNext();)
            QVERIFY2(!readFile(it.next()).contains("geheimpje"), qPrintable(it.filePath()));
        if (exitCode == 0 && arguments.first() == QLatin1String("import"))
            QCOMPARE(words(rows()), QStringList{QStringLiteral("openbaar")});
        // The password file holds "openbaar" and a line break; the hive gets the password without
        // it.
        if (exitCode == 0 && arguments.first() == QLatin1String("registry"))
            QVERIFY(readFile(hive).contains("\"Password\"=\"openbaar\""));
    }

    // Only a regular file is a hive: a named pipe in its place (the user's,
    // with root running for him) held the setup until it was killed. It is
    // refused at once, before the server is touched.
    void hiveThatIsAPipeIsRefusedAtOnce_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("registry, --owner") << QStringList{"registry", "--owner", "nobody",     "--host", "h",
                                                          "--user",   "u",       "--password", "p"};
        QTest::newRow("registry") << QStringList{"registry", "--host", "h", "--user", "u", "--password", "p"};
        QTest::newRow("all, --owner") << QStringList{"all", "--owner", "nobody", "--words", "{words}"};
    }

    void hiveThatIsAPipeIsRefusedAtOnce()
    {
        QFETCH(QStringList, arguments);
        // Only the --owner rows need root; the plain registry row runs for any user.
        if (arguments.contains(QStringLiteral("--owner")) && ::geteuid() != 0)
            QSKIP("needs root, as the run command with sudo has");
        const auto folder = openFolder(QStringLiteral("pipe"));
        QVERIFY(folder);
        QTemporaryDir& home = *folder;
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        // As root, the folder becomes nobody's, as a user's home would be.
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(home.path()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        const QString hive = home.filePath(QStringLiteral("registry.reg"));
        // A named pipe at the hive's path; opening it for reading would block until someone
        // writes.
        QVERIFY(::mkfifo(QFile::encodeName(hive).constData(), 0666) == 0);
        const QString words = path(QStringLiteral("pijp-woorden.txt"));
        writeFile(words, "kaas\n");
        // Others may read the list, so "all" run as nobody can read it.
        QVERIFY(QFile::setPermissions(words, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        for (QString& a : arguments)
            a.replace(QLatin1String("{words}"), words);
        freshDatabase();

        const Run run = runTool(arguments + QStringList{QStringLiteral("--hive"), hive} +
                                    (arguments.first() == QLatin1String("registry") ? QStringList() : admin()),
                                15000);
        QVERIFY2(run.exitCode == 1, qPrintable(run.out + run.err));
        QVERIFY2(run.err.contains(QStringLiteral("Registerbestand '%1' is geen gewoon bestand.").arg(hive)), qPrintable(run.err));
        // "all" added no word, so it stopped before importing kaas.
        QVERIFY(rows().isEmpty());
        // The pipe is still there and was not replaced by a regular file.
        QVERIFY(QFileInfo(hive).isFile() == false && QFileInfo::exists(hive));
    }

    // A hive others may read becomes its owner's alone once the setup
    // stores a password in it (it used to stay 0644).
    void passwordMakesAnExistingHivePrivate()
    {
        const QString hive = path(QStringLiteral("gedeeld.reg"));
        writeFile(hive, "Windows Registry Editor Version 5.00\n");
        // The hive starts readable by group and others.
        QVERIFY(QFile::setPermissions(hive, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        const Run run = runDirect({QStringLiteral("registry"), QStringLiteral("--hive"), hive, QStringLiteral("--host"),
                                   QStringLiteral("localhost"), QStringLiteral("--user"), QStringLiteral("u"),
                                   QStringLiteral("--password"), QStringLiteral("geheim")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(readFile(hive).contains("\"Password\"=\"geheim\""));
        struct stat info { };
        QCOMPARE(::stat(QFile::encodeName(hive).constData(), &info), 0);
        // Storing a password takes away read rights for group and others.
        QCOMPARE(info.st_mode & 0777, 0600u);
    }

    // The man page's list of the commands that log in as the administrator
    // names every command whose help takes the administrator's options, and
    // only those; it names no file the tool does not make.
    void manPageNamesTheAdministratorsCommands()
    {
        // KV_SETUP_MANPAGE is the path of the man page in the source tree.
        QFile manFile(QStringLiteral(KV_SETUP_MANPAGE));
        QVERIFY(manFile.open(QIODevice::ReadOnly));
        // roff writes a dash in an option as \-, so after this the text reads as plain options.
        const QString man = QString::fromUtf8(manFile.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
        QVERIFY2(!man.contains(QStringLiteral(".lock")), "the hive's writers make no lock file");
        // The list starts at the phrase after the heading .SS Beheerder and ends at "standaard is
        // dat".
        const qsizetype from =
            man.indexOf(QStringLiteral("melden zich aan als beheerder"), man.indexOf(QStringLiteral(".SS Beheerder")));
        QVERIFY(from >= 0);
        const QString list = man.mid(from, man.indexOf(QStringLiteral("standaard is dat"), from) - from);
        for (const QString command :
             {"registry", "database", "import", "betekenissen", "gangbaarheid", "all", "omzetten", "beheerder"}) {
            const Run help = runTool({command, QStringLiteral("-h")});
            QCOMPARE(help.exitCode, 0);
            // A command takes the administrator's options when its help names --admin-socket.
            const bool asAdministrator = help.out.contains(QStringLiteral("--admin-socket"));
            // ".RB ( database ,", ".BR import ,", ".B omzetten"
            const bool named = list.contains(QRegularExpression(QStringLiteral("^\\.(B|BR|RB) (\\( )?%1\\b").arg(command),
                                                                QRegularExpression::MultilineOption));
            // A command is named in that list if and only if it logs in as the administrator.
            QVERIFY2(named == asAdministrator, qPrintable(command));
        }
    }

    // The built tool's help: Dutch, every command and option, exit 0; the
    // man page names them too and formats without a warning.
    void helpAndManPageNameEverything()
    {
        const QStringList commands{"registry", "database", "import",    "betekenissen",  "gangbaarheid",
                                   "all",      "omzetten", "beheerder", "omschrijvingen"};
        const QStringList options{"host",
                                  "user",
                                  "password",
                                  "password-file",
                                  "reset-password",
                                  "name",
                                  "hive",
                                  "owner",
                                  "words",
                                  "batch-size",
                                  "admin-socket",
                                  "admin-host",
                                  "admin-port",
                                  "admin-user",
                                  "admin-password",
                                  "admin-password-file",
                                  "help",
                                  "version",
                                  "dir",
                                  "lexicon",
                                  "allow-fewer",
                                  "machine",
                                  "wordnet",
                                  "thesaurus",
                                  "account-host",
                                  "ca",
                                  "require-tls",
                                  "admin-ca",
                                  "admin-require-tls"};
        const Run help = runTool({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QFile manFile(QStringLiteral(KV_SETUP_MANPAGE));
        QVERIFY(manFile.open(QIODevice::ReadOnly));
        // roff writes a dash in an option as \-.
        const QString man = QString::fromUtf8(manFile.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
        for (const QString& command : commands) {
            // The space after the command keeps a name from being found only as the start of a
            // longer one.
            QVERIFY2(help.out.contains(QStringLiteral("kwisvinder-setup ") + command + QLatin1Char(' ')), qPrintable(command));
            QVERIFY2(man.contains(command), qPrintable(command));
        }
        for (const QString& option : options) {
            // The space after the option keeps "--password" from being found only inside
            // "--password-file".
            QVERIFY2(help.out.contains(QStringLiteral("--") + option + QLatin1Char(' ')), qPrintable(option));
            QVERIFY2(man.contains(QStringLiteral("--") + option), qPrintable(option));
        }
        // These words of Qt's English help must not appear; the help is in Dutch.
        for (const char* english : {"Usage", "Options:", "Displays", "Arguments:"})
            QVERIFY2(!help.out.contains(QLatin1String(english)), english);

        const Run import = runTool({QStringLiteral("import"), QStringLiteral("-h")});
        QCOMPARE(import.exitCode, 0);
        // A command's own help shows its options under the Dutch heading, and --owner, which
        // import does not take, is absent.
        QVERIFY(import.out.contains(QStringLiteral("--batch-size")) && import.out.contains(QStringLiteral("Argumenten:")));
        QVERIFY(!import.out.contains(QStringLiteral("--owner")));
        const Run version = runTool({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QVERIFY(version.out.startsWith(QStringLiteral("kwisvinder-setup ")));

        const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
        // Without groff the formatting check is skipped; the checks above still ran.
        if (groff.isEmpty())
            QSKIP("groff is not installed");
        QProcess format;
        // -man uses the man macros, -ww turns on all warnings, -z drops the output and -K utf8
        // reads the page as UTF-8.
        format.start(groff,
                     {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"), QStringLiteral("-K"),
                      QStringLiteral("utf8"), QStringLiteral(KV_SETUP_MANPAGE)});
        QVERIFY(format.waitForFinished(30000));
        const QByteArray warnings = format.readAllStandardError();
        QVERIFY2(format.exitCode() == 0 && warnings.isEmpty(), warnings.constData());
    }

    // A password given on the command line is gone from it once read, in
    // every spelling the parser takes.
    void passwordLeavesTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--password P") << QStringList{"registry", "--password", "geheim", "--host", "h"};
        QTest::newRow("--password=P") << QStringList{"registry", "--password=geheim", "--host", "h"};
        // The parser also takes an option with a single dash.
        QTest::newRow("-admin-password P") << QStringList{"import", "x", "-admin-password", "geheim"};
        QTest::newRow("--admin-password=P") << QStringList{"import", "--admin-password=geheim", "x"};
    }

    void passwordLeavesTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        // The QByteArrays own the bytes; argv points into them, writable, as the real argv would
        // be, since the call changes it in place.
        std::vector<QByteArray> storage{"kwisvinder-setup"};
        for (const QString& a : arguments)
            storage.push_back(a.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& a : storage)
            argv.push_back(a.data());
        // The same call main makes on the real argv.
        kv::setup::hidePasswordArguments(int(argv.size()), argv.data());
        QStringList after;
        for (const char* a : argv)
            after << QString::fromUtf8(a);
        QVERIFY2(!after.join(QLatin1Char(' ')).contains(QStringLiteral("geheim")), qPrintable(after.join(QLatin1Char(' '))));
        // Only the password changed.
        QCOMPARE(after.size(), arguments.size() + 1);
        // Each argument without the password is unchanged; only the one holding it may differ.
        for (qsizetype i = 0; i < arguments.size(); ++i)
            if (!arguments[i].contains(QStringLiteral("geheim")))
                QCOMPARE(after[i + 1], arguments[i]);
    }
};

// A main with a QCoreApplication and no GUI; the moc include below is needed because the test
// class is declared in this file.
QTEST_GUILESS_MAIN(TestSetup)
#include "tst_setup.moc"
