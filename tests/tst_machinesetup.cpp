// SPDX-License-Identifier: GPL-3.0-or-later
// Every user of the computer: the setup for all of them (all --machine),
// a user who never ran a command searching with it, and a maintainer's own
// account (beheerder), against a private server and real hive files.
#include <QLineEdit>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/connection.h"
#include "tests/support/mainwindowdriver.h"
#include "tests/support/privateserver.h"
#include "tests/support/setuptool.h"
#include "tests/support/widgettest.h"

using kvtest::child;

namespace {

using Run = kvtest::ToolRun;
using kvtest::runTool;

// Returns an empty array when the file cannot be opened, so a missing hive compares as empty
// instead of stopping the test; the slots use it for byte-for-byte before-and-after checks of
// hives.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The struct starts zeroed, and st_mode is set to 0 again when stat fails, so a missing path reads
// as mode 0 and every permission comparison on it fails.
struct stat statOf(const QString& path)
{
    // Zero-initialised so that fields stat does not fill stay 0.
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

// The value of a line "Name"="value" of a hive.
QString valueIn(const QByteArray& hive, const QString& name)
{
    // MultilineOption anchors ^ and $ at each line, and the optional \r lets CRLF hives match too:
    // the line "User"="kwisvinder-lezer" followed by \r gives kwisvinder-lezer. Only the first
    // matching line counts, a value cannot hold a quote, and no match gives an empty string. The
    // name goes into the pattern unescaped.
    const QRegularExpression line(QStringLiteral("^\"%1\"=\"([^\"]*)\"\\r?$").arg(name), QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(hive)).captured(1);
}

} // namespace

// The slots share one private server and one temporary tree, so they depend on their order.
// allForEveryUser makes the machine's hive, the reading account and the dummy dictionary folder
// and lexicon. Later slots search with that hive, copy it, or pass the same paths through
// allArguments.
class TestMachineSetup : public QObject {
    Q_OBJECT

    PrivateServer server;
    // Holds the machine's hive under etc/xdg, the homes made for nobody, the word list and the
    // small lexicon, for the whole test case.
    QTemporaryDir dir;
    // Matches the XDG_CONFIG_DIRS set in initTestCase with kwisvinder/registry.reg appended, so
    // this is the hive the program itself looks for.
    QString machine() const { return dir.filePath(QStringLiteral("etc/xdg/kwisvinder/registry.reg")); }
    // Appended to each command that logs in as the server's administrator, pointing it at the
    // private server's socket.
    QStringList admin() const { return {QStringLiteral("--admin-socket"), server.socketPath()}; }

    // Returns one string per row of SHOW GRANTS for user@localhost.
    QStringList grants(const QString& user)
    {
        QStringList list;
        // The first column of each row is one GRANT statement.
        for (const QStringList& row : server.select(QStringLiteral("SHOW GRANTS FOR '%1'@'localhost'").arg(user)))
            list << row.first().section(QStringLiteral(" IDENTIFIED"), 0, 0);
        return list;
    }
    // What the server holds of an account: its rights, password hash and limits.
    QString accountRecord(const QString& user)
    {
        // Priv in mysql.global_priv holds the account's password hash and limits, so a changed
        // password shows up in the record even when the grants stay the same.
        const auto found =
            server.select(QStringLiteral("SELECT Priv FROM mysql.global_priv WHERE User='%1' AND Host='localhost'").arg(user));
        // An account that does not exist gives an empty string. Comparing before and after
        // therefore also proves that no account was created.
        return found.isEmpty() ? QString() : found.first().first() + QLatin1Char('\n') + grants(user).join(QLatin1Char('\n'));
    }
    // "all" with the words and without the large data sources, which other tests import.
    QStringList allArguments(const QStringList& more) const
    {
        // Points the dictionary, WordNet and thesaurus options at paths with nothing in them, and
        // the lexicon at the two-line Frog.lex. These are written by allForEveryUser, so this
        // relies on that slot having run. The extra arguments go before the administrator socket.
        return QStringList{QStringLiteral("all"),
                           QStringLiteral("--words"),
                           dir.filePath(QStringLiteral("woorden.txt")),
                           QStringLiteral("--dir"),
                           dir.filePath(QStringLiteral("geen-woordenboeken")),
                           QStringLiteral("--wordnet"),
                           dir.filePath(QStringLiteral("geen-woordenboeken")),
                           QStringLiteral("--thesaurus"),
                           dir.filePath(QStringLiteral("geen-thesaurus.dat")),
                           QStringLiteral("--lexicon"),
                           dir.filePath(QStringLiteral("Frog.lex"))} +
            more + admin();
    }
    // A home of nobody's own, with a hive there naming user as its account.
    QString nobodysHiveNaming(const QString& folder, const QString& user)
    {
        // The helper returns a QString, so QVERIFY cannot be used here, and failures end the whole
        // run through qFatal. The lookup of nobody is not checked.
        const passwd* nobody = ::getpwnam("nobody");
        const QString home = dir.filePath(folder);
        QDir().mkpath(home + QStringLiteral("/.config/kwisvinder"));
        // The home and both folders beneath it become nobody's, as in a real home, so the setup
        // sees a hive owned by another user.
        for (const QString& made : {home, home + QStringLiteral("/.config"), home + QStringLiteral("/.config/kwisvinder")})
            if (::chown(QFile::encodeName(made).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                qFatal("chown %s", qPrintable(made));
        const QString hive = home + QStringLiteral("/.config/kwisvinder/registry.reg");
        // Active configuration 1 names the given account on localhost, with a password that the
        // user typed in.
        PrivateServer::writeConfigurationHive(hive, QStringLiteral("1"),
                                              {{QStringLiteral("1"), QStringLiteral("Mijn"), QStringLiteral("localhost"), user,
                                                QStringLiteral("door-de-gebruiker")}});
        // The hive was written by the test's own user, so its owner is changed afterwards as well.
        if (::chown(QFile::encodeName(hive).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
            qFatal("chown %s", qPrintable(hive));
        return hive;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The temporary directory gives other users search and read rights, so processes running
        // as nobody can reach the homes and hives made beneath it.
        QVERIFY(QFile::setPermissions(
            dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        server.start();
        // A hive named through KWISVINDER_REGISTRY would be the whole registry, so it is cleared.
        // This makes the machine's hive and the user's own path decide what is read.
        qunsetenv("KWISVINDER_REGISTRY");
        // A folder that is never created. aNewUserSearchesWithTheMachinesConfiguration checks that
        // it still does not exist after a search.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("nobody-here/.config"))));
        // A single entry, so machine() is the first and only place searched for the machine's
        // hive.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("etc/xdg"))));
        QFile words(dir.filePath(QStringLiteral("woorden.txt")));
        QVERIFY(words.open(QIODevice::WriteOnly));
        // Five words; KWARK is added later straight into the table, and kaas has only four
        // letters.
        words.write("kraan\nkrant\nklaar\nkaars\nkaas\n");
    }

    // What the package's postinst runs: the words, a reading account, and the
    // machine's hive for everyone to read.
    void allForEveryUser()
    {
        // Without the dictionaries and the whole lexicon, which other tests import.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("geen-woordenboeken"))));
        // A two-entry lexicon stands in for the full one, so the import stays small.
        QFile lexicon(dir.filePath(QStringLiteral("Frog.lex")));
        QVERIFY(lexicon.open(QIODevice::WriteOnly));
        lexicon.write("12 krant N(soort,ev,basis,zijd,stan):12\n3 kraan N(soort,ev,basis,zijd,stan):3\n");
        lexicon.close();
        // --machine makes the hive for every user of the computer rather than the caller's own.
        const QStringList all = QStringList{QStringLiteral("all"),       QStringLiteral("--machine"),
                                            QStringLiteral("--words"),   dir.filePath(QStringLiteral("woorden.txt")),
                                            QStringLiteral("--dir"),     dir.filePath(QStringLiteral("geen-woordenboeken")),
                                            QStringLiteral("--lexicon"), lexicon.fileName()} +
            admin();
        const Run first = runTool(all);
        // On failure the message shows stderr followed by stdout.
        QVERIFY2(first.exitCode == 0, qPrintable(first.err + first.out));
        QVERIFY2(first.out.contains(QStringLiteral("Iedere gebruiker van deze computer kan Kwisvinder nu starten")),
                 qPrintable(first.out));
        // Each folder the command made must be 0755, so that any user can reach the hive.
        for (const QString& made : {dir.filePath(QStringLiteral("etc")), dir.filePath(QStringLiteral("etc/xdg")),
                                    dir.filePath(QStringLiteral("etc/xdg/kwisvinder"))})
            QCOMPARE(statOf(made).st_mode & 07777, mode_t(0755));
        // 0644 lets every user read the hive; the owner must be the user who ran the command.
        QCOMPARE(statOf(machine()).st_mode & 07777, mode_t(0644));
        QCOMPARE(statOf(machine()).st_uid, ::geteuid());
        const QByteArray hive = readFile(machine());
        QCOMPARE(valueIn(hive, QStringLiteral("User")), QStringLiteral("kwisvinder-lezer"));
        // Inserted directly, with all seven columns, so the search later finds a word that did not
        // come from woorden.txt.
        server.exec(QStringLiteral("INSERT INTO kv.kvls VALUES ('KWARK', '5', 'null', 'null', 'null', 'null', 'null')"));
        // USAGE plus SELECT on kv only: the reading account gets no other right.
        QCOMPARE(grants(QStringLiteral("kwisvinder-lezer")),
                 (QStringList{QStringLiteral("GRANT USAGE ON *.* TO `kwisvinder-lezer`@`localhost`"),
                              QStringLiteral("GRANT SELECT ON `kv`.* TO `kwisvinder-lezer`@`localhost`")}));

        // The reading account reads and can do nothing else.
        kv::Connection reader;
        // The reading account's password is taken from the hive, as any user's program would take
        // it.
        QVERIFY(reader.connect("localhost", "kwisvinder-lezer", valueIn(hive, QStringLiteral("Password")).toStdString()));
        // A read must succeed.
        QVERIFY(reader.queryRows("SELECT COUNT(*) FROM kv.kvls"));
        // Writing and deleting must both be refused by the server.
        QVERIFY(!reader.query("INSERT INTO kv.kvls VALUES ('xx', '2', 'null', 'null', 'null', 'null', 'null')"));
        QVERIFY(!reader.query("DELETE FROM kv.kvls"));
    }

    // A user who never ran a command searches with the machine's
    // configuration; the search makes nothing in their home, and adding a
    // word is refused by the server.
    void aNewUserSearchesWithTheMachinesConfiguration()
    {
        // Relies on allForEveryUser having made the machine's hive.
        QVERIFY(QFile::exists(machine()));
        kvtest::MessageRecorder messages;
        kvtest::ProgramWindows windows({QStringLiteral("kwisvinder"), QStringLiteral("bever")});
        // Each of the five expected words has K first and A third. kaas is absent, and KWARK comes
        // from the row inserted directly.
        QCOMPARE(windows.found(QStringLiteral("5"), {QStringLiteral("K"), QString(), QStringLiteral("A")}),
                 (QStringList{QStringLiteral("KAARS"), QStringLiteral("KLAAR"), QStringLiteral("KRAAN"), QStringLiteral("KRANT"),
                              QStringLiteral("KWARK")}));
        // No message box appeared during the search.
        QCOMPARE(messages.texts(), QStringList());
        // The search left nothing under XDG_CONFIG_HOME, so no own hive was made from reading
        // alone.
        QVERIFY(!QDir(dir.filePath(QStringLiteral("nobody-here"))).exists());

        child<QLineEdit>(windows.add, QStringLiteral("addWoordEb"))->setText(QStringLiteral("kwast"));
        QTest::mouseClick(child(windows.add, QStringLiteral("VoegToeBt")), Qt::LeftButton);
        // Exactly one message: the refusal of the reading account's INSERT.
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY2(messages.texts().first().startsWith(QStringLiteral("Het woord is niet toegevoegd!\n")),
                 qPrintable(messages.texts().first()));
        // The server holds no trace of the refused word.
        QVERIFY(server.select(QStringLiteral("SELECT 1 FROM kv.kvls WHERE woord='kwast'")).isEmpty());
    }

    // One command gives a maintainer an account that adds words, in a hive
    // of their own made from the machine's; a second run changes nothing.
    void maintainerGetsAnAccountOfTheirOwn()
    {
        // The command changes file ownership to nobody, which only root can do.
        if (::geteuid() != 0)
            QSKIP("needs root, as sudo gives the command");
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        const QString home = dir.filePath(QStringLiteral("home-nobody"));
        QVERIFY(QDir().mkpath(home));
        // The home is nobody's, so the hive the command makes in it must be handed to nobody.
        QCOMPARE(::chown(QFile::encodeName(home).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        const QString hive = home + QStringLiteral("/.config/kwisvinder/registry.reg");
        // Kept so the test can show that the machine's hive is unchanged and can build the
        // expected own hive from it.
        const QByteArray machineBefore = readFile(machine());
        const QStringList command = QStringList{QStringLiteral("beheerder"), QStringLiteral("--owner"), QStringLiteral("nobody"),
                                                QStringLiteral("--hive"), hive} +
            admin();
        const Run first = runTool(command);
        QVERIFY2(first.exitCode == 0, qPrintable(first.err + first.out));
        QVERIFY2(first.out.contains(QStringLiteral("nobody kan nu woorden toevoegen")), qPrintable(first.out));
        QCOMPARE(readFile(machine()), machineBefore);
        // The maintainer's account, named after the owner, may add words but not change or delete
        // them.
        QCOMPARE(grants(QStringLiteral("kwisvinder_nobody")),
                 (QStringList{QStringLiteral("GRANT USAGE ON *.* TO `kwisvinder_nobody`@`localhost`"),
                              QStringLiteral("GRANT SELECT, INSERT ON `kv`.* TO `kwisvinder_nobody`@`localhost`")}));
        // The machine's file, byte for byte, with the account in place of the reader's.
        const QByteArray own = readFile(hive);
        const QString password = valueIn(own, QStringLiteral("Password"));
        // The generated password is exactly 20 letters and digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{20}$")).match(password).hasMatch(), qPrintable(password));
        QByteArray expected = machineBefore;
        // Expected is the machine's hive with only the user and password lines swapped, so every
        // other byte, line ending and comment must survive.
        expected.replace("\"User\"=\"kwisvinder-lezer\"", "\"User\"=\"kwisvinder_nobody\"")
            .replace("\"Password\"=\"" + valueIn(machineBefore, QStringLiteral("Password")).toUtf8() + "\"",
                     "\"Password\"=\"" + password.toUtf8() + "\"");
        QCOMPARE(own, expected);
        QCOMPARE(statOf(hive).st_uid, nobody->pw_uid);
        // Only the owner may read the hive, since it holds a password that can write.
        QCOMPARE(statOf(hive).st_mode & 07777, mode_t(0600));

        // The program started by that user adds words with it.
        qputenv("KWISVINDER_REGISTRY", QFile::encodeName(hive));
        {
            // The windows are destroyed at the end of this block, before the variable is cleared
            // again.
            kvtest::MessageRecorder messages;
            kvtest::ProgramWindows windows({QStringLiteral("kwisvinder"), QStringLiteral("bever")});
            child<QLineEdit>(windows.add, QStringLiteral("addWoordEb"))->setText(QStringLiteral("kwast"));
            QTest::mouseClick(child(windows.add, QStringLiteral("VoegToeBt")), Qt::LeftButton);
            QCOMPARE(messages.texts(), QStringList());
        }
        qunsetenv("KWISVINDER_REGISTRY");
        // Exactly one row, so the word was added once.
        QCOMPARE(server.select(QStringLiteral("SELECT COUNT(*) FROM kv.kvls WHERE woord='kwast'")).value(0).value(0),
                 QStringLiteral("1"));

        // A second run must report the existing account and leave the hive, including its
        // password, byte for byte as it was.
        const Run second = runTool(command);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err + second.out));
        QVERIFY2(second.out.contains(QStringLiteral("heeft al account kwisvinder_nobody")), qPrintable(second.out));
        QCOMPARE(readFile(hive), own);
    }

    // A user whose active configuration is another computer's server gets no
    // account here in its place; their hive stays as it is.
    void maintainerOfAnotherServerIsRefused()
    {
        // Active configuration 2 points at a server on another computer.
        const QString hive = dir.filePath(QStringLiteral("elders/registry.reg"));
        QVERIFY(QDir().mkpath(QFileInfo(hive).path()));
        PrivateServer::writeConfigurationHive(hive, QStringLiteral("2"),
                                              {{QStringLiteral("2"), QStringLiteral("Werk"), QStringLiteral("db.werk.nl"),
                                                QStringLiteral("piet"), QStringLiteral("x")}});
        const QByteArray before = readFile(hive);
        // The owner is the test's own user, so this case runs without root.
        const passwd* self = ::getpwuid(::geteuid());
        const Run run = runTool(QStringList{QStringLiteral("beheerder"), QStringLiteral("--owner"),
                                            QString::fromLocal8Bit(self->pw_name), QStringLiteral("--hive"), hive} +
                                admin());
        // Exit code 1 is a refusal. Nothing is written to the hive, and piet, the account it
        // names, is not created on this server.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("wijst naar server 'db.werk.nl'")), qPrintable(run.err));
        QCOMPARE(readFile(hive), before);
        QVERIFY(server.select(QStringLiteral("SELECT 1 FROM mysql.user WHERE User='piet'")).isEmpty());
    }

    // The man page says what the tool does: every command that takes the
    // administrator's options is named where the page explains them, and
    // no lock file is promised that the tool no longer makes.
    void manPageNamesEveryCommandThatLogsInAsAdministrator()
    {
        // KV_SETUP_MANPAGE is a macro giving the man page's path; a failed open fails the test.
        QFile page(QStringLiteral(KV_SETUP_MANPAGE));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString man = QString::fromUtf8(page.readAll());
        // The man page must not mention this lock file.
        QVERIFY(!man.contains(QStringLiteral("registry.reg.lock")));
        // Takes the text after ".SS Beheerder" up to the next ".TP". An empty result means the
        // heading or its text is gone.
        const QString section = man.section(QStringLiteral(".SS Beheerder"), 1).section(QStringLiteral(".TP"), 0, 0);
        QVERIFY(!section.isEmpty());
        const QStringList commands{QStringLiteral("registry"),     QStringLiteral("database"),     QStringLiteral("import"),
                                   QStringLiteral("betekenissen"), QStringLiteral("gangbaarheid"), QStringLiteral("all"),
                                   QStringLiteral("omzetten"),     QStringLiteral("beheerder")};
        for (const QString& command : commands) {
            const Run help = runTool({command, QStringLiteral("--help")});
            QCOMPARE(help.exitCode, 0);
            // A command counts as logging in as administrator when its --help mentions
            // --admin-socket.
            const bool asAdministrator = help.out.contains(QStringLiteral("--admin-socket"));
            // Word boundaries stop a name from matching inside a longer word. The command name
            // goes into the pattern unescaped.
            const bool named = QRegularExpression(QStringLiteral("\\b%1\\b").arg(command)).match(section).hasMatch();
            // registry is exempt from the comparison: the check below requires the page to name it
            // as the exception.
            QVERIFY2(named == asAdministrator || command == QLatin1String("registry"), qPrintable(command));
        }
        QVERIFY2(section.contains(QStringLiteral("behalve\n.B registry")), qPrintable(section));
    }

    // A server elsewhere: its account goes into the machine's hive, which
    // stays readable by all, with a word on what that means. The machine's
    // hive is root's, never a user's.
    void registryForTheMachine()
    {
        // The hive is named with --hive rather than found through XDG_CONFIG_DIRS.
        const QString hive = dir.filePath(QStringLiteral("elders-xdg/kwisvinder/registry.reg"));
        const QStringList registry{
            QStringLiteral("registry"),   QStringLiteral("--machine"),  QStringLiteral("--hive"), hive,
            QStringLiteral("--host"),     QStringLiteral("db.werk.nl"), QStringLiteral("--user"), QStringLiteral("lezer"),
            QStringLiteral("--password"), QStringLiteral("geheim")};
        // No administrator options are passed: this command only writes the hive.
        const Run run = runTool(registry);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("iedere gebruiker van deze computer kan dit bestand lezen")),
                 qPrintable(run.out));
        // 0644 and 0755 keep the hive and its folder readable by every user, as the printed
        // warning says.
        QCOMPARE(statOf(hive).st_mode & 07777, mode_t(0644));
        QCOMPARE(statOf(QFileInfo(hive).path()).st_mode & 07777, mode_t(0755));
        QCOMPARE(valueIn(readFile(hive), QStringLiteral("Host")), QStringLiteral("db.werk.nl"));

        const Run withOwner = runTool(registry + QStringList{QStringLiteral("--owner"), QStringLiteral("nobody")});
        // Exit code 2 marks a usage error: --machine and --owner together are rejected.
        QCOMPARE(withOwner.exitCode, 2);
        QVERIFY2(withOwner.err.contains(QStringLiteral("--machine en --owner")), qPrintable(withOwner.err));
    }

    // A user's own hive names an account that is not theirs: root's setup
    // neither grants it anything nor sets its password, and says what it
    // found and what to do. The reader's name is only ever replaced.
    void maintainerTakesNoAccountFromTheUsersFile_data()
    {
        QTest::addColumn<QString>("named");
        // When set, --reset-password is added to the command.
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("exitCode");

        // Exit code 1 is expected for accounts the reader's name does not cover. Only the reader's
        // row succeeds, with the reader's name replaced in the hive.
        QTest::newRow("root") << QStringLiteral("root") << false << 1;
        QTest::newRow("root, password reset") << QStringLiteral("root") << true << 1;
        QTest::newRow("another maintainer, password reset") << QStringLiteral("kwisvinder_anna") << true << 1;
        QTest::newRow("the reader") << QStringLiteral("kwisvinder-lezer") << true << 0;
    }
    void maintainerTakesNoAccountFromTheUsersFile()
    {
        if (::geteuid() != 0)
            QSKIP("needs root, as sudo gives the command");
        QFETCH(QString, named);
        QFETCH(bool, reset);
        QFETCH(int, exitCode);

        // A second maintainer's account that really exists and has rights, so the row naming it
        // checks that an existing account is left alone.
        server.exec(QStringLiteral("CREATE USER IF NOT EXISTS kwisvinder_anna@localhost IDENTIFIED BY 'van-anna'"));
        server.exec(QStringLiteral("GRANT SELECT, INSERT ON kv.* TO kwisvinder_anna@localhost"));
        // Dropped so that an account from an earlier slot cannot hide whether this run created
        // one.
        server.exec(QStringLiteral("DROP USER IF EXISTS kwisvinder_nobody@localhost"));
        // Recorded before the run: rights, password hash and limits must all be the same
        // afterwards, in every row.
        const QString before = accountRecord(named);
        const QString hive = nobodysHiveNaming(QStringLiteral("eigen-naam"), named);
        const QByteArray hiveBefore = readFile(hive);
        QStringList command{QStringLiteral("beheerder"), QStringLiteral("--owner"), QStringLiteral("nobody"),
                            QStringLiteral("--hive"), hive};
        if (reset)
            command << QStringLiteral("--reset-password");
        const Run run = runTool(command + admin());
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err + run.out));
        QCOMPARE(accountRecord(named), before);
        // In the reader's row the hive now names the owner's new account, while the reader's
        // record stays as it was.
        if (exitCode == 0) {
            QCOMPARE(valueIn(readFile(hive), QStringLiteral("User")), QStringLiteral("kwisvinder_nobody"));
            return;
        }
        // The refusal must name the account it found, the account it would have made, and Opties,
        // where the user can change it.
        QVERIFY2(run.err.contains(QStringLiteral("noemt account '%1'").arg(named)) &&
                     run.err.contains(QStringLiteral("kwisvinder_nobody")) && run.err.contains(QStringLiteral("Opties")),
                 qPrintable(run.err));
        QCOMPARE(readFile(hive), hiveBefore);
        QVERIFY(server.select(QStringLiteral("SELECT 1 FROM mysql.user WHERE User='kwisvinder_nobody'")).isEmpty());
    }

    // A computer's account written under another name (registry --machine
    // --user) is shared and readable by all: a maintainer's account for
    // root is root's own, and the shared one gets nothing.
    void maintainerBesideASharedComputerAccount()
    {
        if (::geteuid() != 0)
            QSKIP("needs root, as sudo gives the command");
        // A reading account under another name, set up as a computer's shared account.
        server.exec(QStringLiteral("CREATE USER IF NOT EXISTS gedeeld@localhost IDENTIFIED BY 'voor-iedereen'"));
        server.exec(QStringLiteral("GRANT SELECT ON kv.* TO gedeeld@localhost"));
        const QString computer = dir.filePath(QStringLiteral("andere-xdg"));
        // Writes the shared account into a machine hive in a separate folder, without logging in
        // as administrator.
        const Run registry = runTool({QStringLiteral("registry"), QStringLiteral("--machine"), QStringLiteral("--hive"),
                                      computer + QStringLiteral("/kwisvinder/registry.reg"), QStringLiteral("--host"),
                                      QStringLiteral("localhost"), QStringLiteral("--user"), QStringLiteral("gedeeld"),
                                      QStringLiteral("--password"), QStringLiteral("voor-iedereen")});
        QVERIFY2(registry.exitCode == 0, qPrintable(registry.err));
        const QByteArray dirs = qgetenv("XDG_CONFIG_DIRS");
        // Swapped in for the beheerder run only and restored before any check, so a failing check
        // cannot leave the variable changed for later slots.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(computer));
        const QString hive = dir.filePath(QStringLiteral("root-eigen/registry.reg"));
        const Run run = runTool(QStringList{QStringLiteral("beheerder"), QStringLiteral("--owner"), QStringLiteral("root"),
                                            QStringLiteral("--hive"), hive} +
                                admin());
        qputenv("XDG_CONFIG_DIRS", dirs);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.out));
        // The shared account keeps SELECT only, with nothing added.
        QCOMPARE(grants(QStringLiteral("gedeeld")),
                 (QStringList{QStringLiteral("GRANT USAGE ON *.* TO `gedeeld`@`localhost`"),
                              QStringLiteral("GRANT SELECT ON `kv`.* TO `gedeeld`@`localhost`")}));
        // Root gets a maintainer account of its own beside the shared one.
        QCOMPARE(grants(QStringLiteral("kwisvinder_root")),
                 (QStringList{QStringLiteral("GRANT USAGE ON *.* TO `kwisvinder_root`@`localhost`"),
                              QStringLiteral("GRANT SELECT, INSERT ON `kv`.* TO `kwisvinder_root`@`localhost`")}));
        QCOMPARE(valueIn(readFile(hive), QStringLiteral("User")), QStringLiteral("kwisvinder_root"));
    }

    // "all" for a user whose hive names the computer's reader, the way a
    // copy of the computer's configuration does: the reader keeps reading
    // only, and the configuration gets an account of its own.
    void allNeverRaisesTheReader_data()
    {
        QTest::addColumn<bool>("forNobody"); // as root for nobody, else root's own file
        QTest::newRow("for a user") << true;
        QTest::newRow("root's own copy") << false;
    }
    void allNeverRaisesTheReader()
    {
        if (::geteuid() != 0)
            QSKIP("needs root, as sudo gives the command");
        QFETCH(bool, forNobody);
        // The reading account must have exactly these grants both before and after the run.
        const QStringList readOnly{QStringLiteral("GRANT USAGE ON *.* TO `kwisvinder-lezer`@`localhost`"),
                                   QStringLiteral("GRANT SELECT ON `kv`.* TO `kwisvinder-lezer`@`localhost`")};
        QCOMPARE(grants(QStringLiteral("kwisvinder-lezer")), readOnly);
        QString hive;
        QStringList more;
        if (forNobody) {
            // A copy in nobody's home that names the reader, run as root for nobody.
            hive = nobodysHiveNaming(QStringLiteral("lezer-kopie"), QStringLiteral("kwisvinder-lezer"));
            more << QStringLiteral("--owner") << QStringLiteral("nobody");
        } else {
            hive = dir.filePath(QStringLiteral("root-kopie/registry.reg"));
            QVERIFY(QDir().mkpath(QFileInfo(hive).path()));
            // Root's own copy of the machine's hive, which still names the reader.
            QVERIFY(QFile::copy(machine(), hive));
        }
        const Run run = runTool(allArguments(more + QStringList{QStringLiteral("--hive"), hive}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.out));
        QCOMPARE(grants(QStringLiteral("kwisvinder-lezer")), readOnly);
        // The hive now names the account kwisvinder instead of the reader.
        QCOMPARE(valueIn(readFile(hive), QStringLiteral("User")), QStringLiteral("kwisvinder"));
    }

    // The computer's hive, readable by all, names an account that may do
    // more than read: refused, the account as it was, and said why.
    void allForTheComputerNamesOnlyTheReader()
    {
        server.exec(QStringLiteral("CREATE USER IF NOT EXISTS kwisvinder@localhost IDENTIFIED BY 'alles'"));
        // An account that can write and delete, named by a hive that would be readable by all.
        server.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON kv.* TO kwisvinder@localhost"));
        const QString before = accountRecord(QStringLiteral("kwisvinder"));
        const QString hive = dir.filePath(QStringLiteral("volle-rechten/kwisvinder/registry.reg"));
        QVERIFY(QDir().mkpath(QFileInfo(hive).path()));
        PrivateServer::writeConfigurationHive(hive, QStringLiteral("1"),
                                              {{QStringLiteral("1"), QStringLiteral("Lokale server"), QStringLiteral("localhost"),
                                                QStringLiteral("kwisvinder"), QStringLiteral("alles")}});
        const QByteArray hiveBefore = readFile(hive);
        // With --machine the named account must be only the reader, so the run is refused.
        const Run run = runTool(allArguments({QStringLiteral("--machine"), QStringLiteral("--hive"), hive}));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("noemt account 'kwisvinder'")) &&
                     run.err.contains(QStringLiteral("kwisvinder-lezer")),
                 qPrintable(run.err));
        // Nothing in the output claims read-only access.
        QVERIFY(!run.out.contains(QStringLiteral("alleen lezen")));
        QCOMPARE(accountRecord(QStringLiteral("kwisvinder")), before);
        QCOMPARE(readFile(hive), hiveBefore);
    }

    // Every run sets the reader's rights and limits, whatever someone gave it.
    void theReadersRightsAreSetEveryRun()
    {
        // Extra rights given to the reader, on kv and on the server as a whole, which the run must
        // take away.
        server.exec(QStringLiteral("GRANT INSERT, DELETE ON kv.* TO `kwisvinder-lezer`@localhost"));
        server.exec(QStringLiteral("GRANT PROCESS ON *.* TO `kwisvinder-lezer`@localhost"));
        const Run run = runTool(allArguments({QStringLiteral("--machine")}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.out));
        // The run reports that the reader was allowed more than reading.
        QVERIFY2(run.out.contains(QStringLiteral("mocht meer dan lezen")), qPrintable(run.out));
        QCOMPARE(grants(QStringLiteral("kwisvinder-lezer")),
                 (QStringList{QStringLiteral("GRANT USAGE ON *.* TO `kwisvinder-lezer`@`localhost`"),
                              QStringLiteral("GRANT SELECT ON `kv`.* TO `kwisvinder-lezer`@`localhost`")}));
        // SHOW CREATE USER returns one statement, which includes the account's limits.
        const QString limits = server.select(QStringLiteral("SHOW CREATE USER `kwisvinder-lezer`@localhost")).first().first();
        // 50 connections at once and a 20 second limit per statement.
        QVERIFY2(limits.contains(QStringLiteral("MAX_USER_CONNECTIONS 50")) &&
                     limits.contains(QStringLiteral("MAX_STATEMENT_TIME 20")),
                 qPrintable(limits));
    }

    // Without --owner the command says for whom it is meant.
    void maintainerNeedsAnOwner()
    {
        const Run run = runTool(QStringList{QStringLiteral("beheerder")} + admin());
        // Exit code 2: a usage error that names the missing --owner.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("--owner")), qPrintable(run.err));
    }
};

// QTEST_MAIN rather than the GUI-less variant, since the slots open the program's windows.
QTEST_MAIN(TestMachineSetup)
#include "tst_machinesetup.moc"
