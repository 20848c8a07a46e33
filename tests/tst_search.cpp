// SPDX-License-Identifier: GPL-3.0-or-later
// The search from the main window against a private server: the statement
// the server receives, the list shown, and every way it can fail.
#include <QLineEdit>
#include <QTabBar>
#include <QtTest>

#include "app/hoofdvenster.h"
#include "platform/messagebox.h"
#include "tests/support/mainwindowdriver.h"
#include "tests/support/programfixture.h"

using namespace kv;
using kvtest::ProgramWindows;

namespace {

// As the server logs it: it drops the statement's closing ";".
const QString Select = QStringLiteral("SELECT * FROM kvls WHERE woord LIKE '%1' ORDER BY woord");

// Each case's expected list comes from these words: for the pattern "__" only aa, op and Ui have
// two letters, and they are listed as AA, OP, UI.
const QStringList Words{QStringLiteral("kaas"),   QStringLiteral("klaar"),  QStringLiteral("kraan"), QStringLiteral("knaap"),
                        QStringLiteral("ideeën"), QStringLiteral("auto's"), QStringLiteral("op"),    QStringLiteral("aa"),
                        QStringLiteral("Ui"),     QStringLiteral("klaas"),  QStringLiteral("kwast")};

} // namespace

// Drives the main window's search against the fixture's private server and checks three things
// each time: the SELECT statements the server logged, the words listed, and any message shown.
class TestSearch : public QObject {
    Q_OBJECT

    kvtest::ProgramFixture program{{.words = Words}};
    PrivateServer& server = program.server;
    // Every message the window raises is collected here, so a case can check how many were shown
    // and what they said.
    QList<kvtest::ShownMessage>& shown = program.messages.shown;

    // Compared against Select.arg(pattern), this tells whether a press reached the server and how
    // many times.
    QStringList selects() const { return program.statements(QStringLiteral("SELECT")); }

private slots:
    void initTestCase() { program.start(); }

    // Runs before every case, so a case that removes or changes the hive does not affect the next
    // one.
    void init()
    {
        program.prepare();
        // The hive holds an entry for another host beside the local configuration, both under "2".
        program.writeHive(QStringLiteral("2"),
                          {{QStringLiteral("1"), QStringLiteral("Elders"), QStringLiteral("192.0.2.1"), QStringLiteral("x"),
                            QStringLiteral("y")},
                           program.localConfiguration(QStringLiteral("2"))});
    }

    // count is typed into the count box, letters go into the letter boxes in order, pattern is
    // what the LIKE must contain, and found is the list expected afterwards.
    void patternAndStatement_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("letters");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("K_A__") << "5" << QStringList{"K", "", "A", "", ""} << "K_A__"
                               << QStringList{"KLAAR", "KLAAS", "KNAAP", "KRAAN", "KWAST"};
        QTest::newRow("all open") << "2" << QStringList{"", ""} << "__" << QStringList{"AA", "OP", "UI"};
        // With a count of 3 only K and two blanks make the pattern, so the Q boxes never reach it;
        // no three-letter word starts with K, so nothing is listed.
        QTest::newRow("only the first three count")
            << "3" << QStringList{"K", "", "", "Q", "Q", "Q", "Q", "Q", "Q", "Q"} << "K__" << QStringList{};
        // The blank fifth box becomes "_", so IDEE_N matches ideeën with the ë in that place.
        QTest::newRow("a to z only") << "6" << QStringList{"I", "D", "E", "E", "", "N"} << "IDEE_N"
                                     << QStringList{QStringLiteral("IDEEëN")};
        // The apostrophe reaches the statement escaped as \' rather than ending the string.
        QTest::newRow("apostrophe") << "6" << QStringList{"A", "U", "T", "O", "'", "S"} << "AUTO\\'S" << QStringList{"AUTO'S"};
        // "%" passes through unescaped, so "%_" matches every word of at least one letter: all
        // eleven, sorted by woord.
        QTest::newRow("percent keeps its meaning")
            << "2" << QStringList{"%", ""} << "%_"
            << QStringList{"AA", "AUTO'S", "IDEEëN", "KAAS", "KLAAR", "KLAAS", "KNAAP", "KRAAN", "KWAST", "OP", "UI"};
    }
    // One search must produce exactly one SELECT, show no message, and switch to the output tab at
    // index 1.
    void patternAndStatement()
    {
        QFETCH(QString, count);
        QFETCH(QStringList, letters);
        QFETCH(QString, pattern);
        QFETCH(QStringList, found);
        ProgramWindows w;
        w.search(count, letters);
        QCOMPARE(selects(), QStringList{Select.arg(pattern)});
        QCOMPARE(w.listed(), found);
        QVERIFY(shown.isEmpty());
        QCOMPARE(w.tabs()->currentIndex(), 1);
        QVERIFY(w.outputPage()->isVisible());
        QVERIFY(!w.inputPage()->isVisible());
    }

    void nullFirstColumnGivesAnEmptyLine()
    {
        // LIKE never matches a NULL word, so a view puts a NULL first column
        // beside a matching word.
        server.exec(QStringLiteral("RENAME TABLE kv.kvls TO kv.woorden"));
        server.exec(
            QStringLiteral("CREATE VIEW kv.kvls AS SELECT IF(woord = 'op', NULL, woord) AS eerste, woord FROM kv.woorden"));
        // The view is dropped and the table renamed back before any QCOMPARE, so a failing
        // comparison cannot leave kvls as a view for later cases.
        ProgramWindows w;
        w.search(QStringLiteral("2"), {});
        server.exec(QStringLiteral("DROP VIEW kv.kvls"));
        server.exec(QStringLiteral("RENAME TABLE kv.woorden TO kv.kvls"));
        // op still sorts between aa and Ui by woord, so its NULL first column shows as an empty
        // line in the middle.
        QCOMPARE(w.listed(), (QStringList{QStringLiteral("AA"), QString(), QStringLiteral("UI")}));
    }

    void newSearchStartsFromAnEmptyList()
    {
        ProgramWindows w;
        w.search(QStringLiteral("5"), {QStringLiteral("K"), QString(), QStringLiteral("A")});
        const QStringList first = w.listed();
        QVERIFY(!first.isEmpty());
        // Running the same search again gives the same list rather than twice its length, so the
        // list is emptied before it is filled.
        w.searchAgain();
        QCOMPARE(w.listed(), first);
        QCOMPARE(selects().size(), 2);
        // A press that stops before its statement leaves the list empty too,
        // not showing the last search's words.
        w.search(QStringLiteral("5x"));
        // "5x" fails before any statement is sent: one message, and the SELECT count stays at 2.
        QCOMPARE(shown.size(), 1);
        QVERIFY(w.listed().isEmpty());
        QCOMPARE(selects().size(), 2);
    }

    void notANumberStopsBeforeTheStatement()
    {
        ProgramWindows w;
        w.search(QStringLiteral("7x"), {QStringLiteral("K")});
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        // The exact text is checked, with the typed value quoted back to the user.
        QCOMPARE(shown[0].text, QStringLiteral("'7x' is not a valid integer value."));
        QVERIFY(selects().isEmpty());
        QVERIFY(w.listed().isEmpty());
        // The output page is shown even though the search stopped.
        QVERIFY(w.outputPage()->isVisible());
    }

    void typedWordThenAltZ()
    {
        ProgramWindows w;
        QVERIFY(kvtest::activate(&w.main));
        auto* count = w.count();
        count->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(count, QStringLiteral("4"));
        // Alt+1 moves focus to a letter box, and each following letter is typed into whichever
        // widget then has focus.
        QTest::keyClick(&w.main, Qt::Key_1, Qt::AltModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("k"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("s"));
        QTest::keyClick(&w.main, Qt::Key_Z, Qt::AltModifier);
        // A mnemonic presses its button visibly: the click comes a moment later.
        QTRY_COMPARE(selects(), QStringList{Select.arg(QStringLiteral("KAAS"))});
        QCOMPARE(w.listed(), QStringList{QStringLiteral("KAAS")});
    }

    // Boxes hidden by a smaller count keep their letters: at 3 the pattern is IDE, and back at 6
    // it is IDEE_N again.
    void hiddenLettersCountAgainAtALargerCount()
    {
        ProgramWindows w;
        w.search(
            QStringLiteral("6"),
            {QStringLiteral("I"), QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("E"), QString(), QStringLiteral("N")});
        w.search(QStringLiteral("3"), {});
        w.search(QStringLiteral("6"), {});
        QCOMPARE(selects(),
                 (QStringList{Select.arg(QStringLiteral("IDEE_N")), Select.arg(QStringLiteral("IDE")),
                              Select.arg(QStringLiteral("IDEE_N"))}));
        QCOMPARE(w.listed(), QStringList{QStringLiteral("IDEEëN")});
    }

    void noStoredConfigurationUsesTheLibraryDefaults()
    {
        QFile::remove(program.hive());
        ProgramWindows w;
        w.search(QStringLiteral("2"), {QStringLiteral("O")});
        // Without a hive the host and user stay empty, leaving the connection to the client
        // library's defaults.
        QCOMPARE(w.main.database().settings().host, std::string());
        QCOMPARE(w.main.database().settings().user, std::string());
        // Root on the private server's socket, as the library's defaults reach it.
        if (::geteuid() == 0)
            QCOMPARE(w.listed(), QStringList{QStringLiteral("OP")});
        else
            QCOMPARE(shown.size(), 1);
    }

    void connectionMessages()
    {
        ProgramWindows w;
        // The server is down only during this one search, so the following steps run against a
        // live server.
        server.stop();
        w.search(QStringLiteral("2"), {});
        server.start();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Information);
        QCOMPARE(shown[0].text, QStringLiteral("Kan de mySQL server niet vinden!"));
        QVERIFY(w.listed().isEmpty());

        // Once the database is gone, the connection step shows a different message from the one
        // shown when the server cannot be found.
        server.exec(QStringLiteral("DROP DATABASE kv"));
        w.searchAgain();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].text, QStringLiteral("Kan database \"KV\" niet openen!"));

        // The next search connects again and finds the words.
        server.createWordTable();
        // No third message appears: the failed connection does not stop the next search from
        // connecting again.
        server.insertWords(Words);
        w.searchAgain();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(w.listed(), (QStringList{QStringLiteral("AA"), QStringLiteral("OP"), QStringLiteral("UI")}));
    }

    void rejectedStatementIsReported()
    {
        ProgramWindows w;
        w.search(QStringLiteral("2"), {});
        QCOMPARE(w.listed().size(), 3);
        server.exec(QStringLiteral("DROP TABLE kv.kvls"));
        w.searchAgain();
        QVERIFY(w.listed().isEmpty());
        QCOMPARE(shown.size(), 1);
        // The server's error text is appended, so it names the missing kvls table.
        QVERIFY2(shown[0].text.startsWith(QLatin1String("Het zoeken is mislukt!")), qPrintable(shown[0].text));
        QVERIFY2(shown[0].text.contains(QLatin1String("kvls")), qPrintable(shown[0].text));
    }

    void lostConnectionIsReportedAndTheNextSearchReconnects()
    {
        ProgramWindows w;
        w.search(QStringLiteral("2"), {});
        QVERIFY(w.main.database().isConnected());
        // Killing the server drops the window's open connection while it still counts as
        // connected.
        server.kill();
        server.start();
        w.searchAgain();
        QCOMPARE(shown.size(), 1);
        QVERIFY(w.listed().isEmpty());
        // The failed search leaves the window disconnected, and the next search reconnects without
        // showing a new message.
        QVERIFY(!w.main.database().isConnected());
        w.searchAgain();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(w.listed().size(), 3);
    }
};

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
