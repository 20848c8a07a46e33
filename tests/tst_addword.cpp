// SPDX-License-Identifier: GPL-3.0-or-later
// The add-word dialog against a private server: how it opens from the main
// window, what it sends and stores, what it keeps when storing fails, and how
// it gives the main window back.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "app/hoofdvenster.h"
#include "forms/addtodb.h"
#include "platform/controls.h"
#include "platform/messagebox.h"
#include "tests/support/mainwindowdriver.h"
#include "tests/support/programfixture.h"
#include "tests/support/widgettest.h"

using namespace kv;
using kvtest::child;
using kvtest::type;
using Windows = kvtest::ProgramWindows;

namespace {

using Shown = kvtest::ShownMessage;

// The three ways closingGivesTheMainWindowBack ends the dialog, one per data row.
enum class Ending { CloseBox, Escape, Afsluiten };

} // namespace

// Needed so that QTest::addColumn<Ending> and QFETCH can carry the enum through QVariant.
Q_DECLARE_METATYPE(Ending)

class TestAddWord : public QObject {
    Q_OBJECT

    kvtest::ProgramFixture program;
    // Aliases into the fixture, so the tests can write server and shown instead of the full paths.
    PrivateServer& server = program.server;
    QList<Shown>& shown = program.messages.shown;

    // Object names from the dialog's form; child ends the whole run with qFatal if one is missing.
    static QLineEdit* word(Tadd2db& d) { return child<QLineEdit>(d, QStringLiteral("addWoordEb")); }
    static QLineEdit* length(Tadd2db& d) { return child<QLineEdit>(d, QStringLiteral("addLengteEb")); }

    // Opens the dialog as its menu entry does and waits until it takes input.
    static void open(Windows& w)
    {
        // Calls the menu entry's handler directly; the real menu path is driven only in
        // menuEntryOpensTheDialogAndDisablesTheMainWindow.
        w.main.Toevoegenindatabase1Click();
        if (!kvtest::activate(&w.add))
            qFatal("dialog not active");
    }

    // A real mouse click, so the button's own signal path runs, not just its slot.
    static void voegToe(Tadd2db& d) { QTest::mouseClick(child(d, QStringLiteral("VoegToeBt")), Qt::LeftButton); }

    // The word table's inserts; the extended search's own row for the word
    // follows each and is tested with that search.
    QStringList inserts() const { return program.statements(QStringLiteral("INSERT INTO kvls")); }
    QList<QStringList> storedRows() { return program.storedRows(); }
    static QStringList row(const QString& word, const QString& length)
    {
        // Builds the shape storedRows is compared against: the word as upper-case hex of its UTF-8
        // bytes, then its length. For example, "KAAS" gives "4B414153" and "4". A non-ASCII letter
        // such as Ë takes two bytes, so its hex is four digits.
        return {QString::fromLatin1(word.toUtf8().toHex().toUpper()), length};
    }

private slots:
    void initTestCase()
    {
        // The server is started and the hive written once for the whole run, not once per test.
        program.start();
        program.writeHive();
    }

    // QTest runs init before each test function and before each data row, so every case starts
    // from the state that prepare sets up.
    void init() { program.prepare(); }

    void menuEntryOpensTheDialogAndDisablesTheMainWindow()
    {
        Windows w({QStringLiteral("kv"), QStringLiteral("bever")});
        QVERIFY(!w.add.isVisible());
        auto* extra = child<QMenu>(w.main, QStringLiteral("Extra1"));
        auto* add = w.main.findChild<QAction*>(QStringLiteral("Toevoegenindatabase1"));
        // The entry is not visible while its menu is closed; popping up Extra1 has to make it
        // visible, which the next checks rely on.
        QVERIFY(!add->isVisible());
        extra->popup(w.main.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(extra));
        QVERIFY(add->isVisible());
        QCOMPARE(add->text(), QStringLiteral("&Toevoegen in database"));
        // Clicks at the centre of the entry's rectangle inside the open menu, as a person would.
        QTest::mouseClick(extra, Qt::LeftButton, {}, extra->actionGeometry(add).center());

        // QTRY_VERIFY polls, because the menu delivers its triggered action only after the click's
        // events have been processed.
        QTRY_VERIFY(w.add.isVisible());
        // The dialog is not modal, yet the main window is disabled while it is open.
        QVERIFY(!w.main.isEnabled());
        QVERIFY(w.add.isEnabled());
        QVERIFY(!w.add.isModal());
        QVERIFY(w.add.isWindow());
        QApplication::setActiveWindow(&w.add);
        QVERIFY(QTest::qWaitForWindowActive(&w.add));
        // Opening puts focus in the word box, so typing goes there without a click.
        QCOMPARE(QApplication::focusWidget(), word(w.add));
        type(QApplication::focusWidget(), QStringLiteral("Kraan"));
        QCOMPARE(word(w.add)->text(), QStringLiteral("Kraan"));
        // The length box follows the word as it is typed: "Kraan" has five letters, so it shows
        // "5".
        QCOMPARE(length(w.add)->text(), QStringLiteral("5"));
    }

    void windowAndControls()
    {
        Windows w;
        // A known position for the main window, so the centring check after open compares against
        // a fixed place.
        w.main.move(200, 150);
        QCOMPARE(w.add.windowTitle(), QStringLiteral("Toevoegen in database"));
        const Qt::WindowFlags flags = w.add.windowFlags();
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        // A system menu and a close box, but no minimise or maximise button.
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(w.add.font(), windowFont());
        QCOMPARE(child<QGroupBox>(w.add, QStringLiteral("GroupBox1"))->title(), QStringLiteral("Gegevens"));
        QCOMPARE(child<QLabel>(w.add, QStringLiteral("addWoordLb"))->buddy(), nullptr);
        QCOMPARE(child<QLabel>(w.add, QStringLiteral("addLengteLb"))->buddy(), nullptr);

        open(w);
        // On first opening the outer frame has the dialog's declared size and is centred on the
        // main window to within two pixels (Manhattan distance).
        QCOMPARE(w.add.frameGeometry().size(), QSize(Tadd2db::OuterWidth, Tadd2db::OuterHeight));
        QVERIFY((w.add.frameGeometry().center() - w.main.frameGeometry().center()).manhattanLength() <= 2);
        // Resizable, and it opens again where it was left, at the size it was left.
        w.add.setGeometry(QRect(QPoint(40, 30), QSize(300, 240)));
        // Closing and opening again must give back this geometry, not the centred default.
        const QRect left = w.add.geometry();
        QTest::mouseClick(child(w.add, QStringLiteral("AfsluitenBt")), Qt::LeftButton);
        open(w);
        QCOMPARE(w.add.geometry(), left);

        // At most ten characters, as typed; the length cannot be edited.
        QTest::mouseClick(word(w.add), Qt::LeftButton);
        // Twelve letters are typed and only ten are kept, so the length shows "10".
        type(QApplication::focusWidget(), QStringLiteral("abcdefghijkl"));
        QCOMPARE(word(w.add)->text(), QStringLiteral("abcdefghij"));
        QCOMPARE(length(w.add)->text(), QStringLiteral("10"));
        QVERIFY(length(w.add)->isReadOnly());

        // Tab order; Enter in the word box does not store it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Return in the word box stores nothing: no INSERT reaches the server.
        QVERIFY(inserts().isEmpty());
        // Tab order starting from the word box; the last step wraps back to it.
        const QStringList order{QStringLiteral("addLengteEb"), QStringLiteral("VoegToeBt"), QStringLiteral("AfsluitenBt"),
                                QStringLiteral("addWoordEb")};
        for (const QString& next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), next);
        }
    }

    void storesTheWordAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shownLength");
        // As the server logs it: it drops the statement's closing ";".
        QTest::addColumn<QString>("statement");
        QTest::newRow("five letters") << "Klaar"
                                      << "5"
                                      << "INSERT INTO kvls VALUES ('Klaar','5','null','null','null','null','null')";
        QTest::newRow("KAAS") << "KAAS"
                              << "4"
                              << "INSERT INTO kvls VALUES ('KAAS','4','null','null','null','null','null')";
        // An empty word is stored too, with both the word and its length empty.
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "INSERT INTO kvls VALUES ('','','null','null','null','null','null')";
        // The logged statement escapes with a backslash: the word AUTO'S appears as AUTO\'S. The
        // backslash and double-quote rows below are escaped the same way.
        QTest::newRow("apostrophe") << "AUTO'S"
                                    << "6"
                                    << "INSERT INTO kvls VALUES ('AUTO\\'S','6','null','null','null','null','null')";
        QTest::newRow("backslash") << "A\\B"
                                   << "3"
                                   << "INSERT INTO kvls VALUES ('A\\\\B','3','null','null','null','null','null')";
        QTest::newRow("double quote") << "A\"B"
                                      << "3"
                                      << "INSERT INTO kvls VALUES ('A\\\"B','3','null','null','null','null','null')";
        // Ë stays as it is in the statement; only quotes and backslashes are escaped.
        QTest::newRow("diaeresis") << QStringLiteral("IDEEËN") << "6"
                                   << QStringLiteral("INSERT INTO kvls VALUES ('IDEEËN','6','null','null','null','null','null')");
    }
    void storesTheWordAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shownLength);
        QFETCH(QString, statement);
        Windows w;
        open(w);
        // Typed straight into the word box after open has put focus there.
        type(word(w.add), typed);
        QCOMPARE(length(w.add)->text(), shownLength);
        voegToe(w.add);

        // Exactly one INSERT per press, with the text the data row expects.
        QCOMPARE(inserts(), QStringList{statement});
        QCOMPARE(storedRows(), QList<QStringList>{row(typed, shownLength)});
        QVERIFY(shown.isEmpty());
        // After a successful store both boxes are emptied and focus goes back to the word box,
        // ready for the next word.
        QCOMPARE(word(w.add)->text(), QString());
        QCOMPARE(length(w.add)->text(), QString());
        QCOMPARE(QApplication::focusWidget(), word(w.add));
    }

    void storedWordsAreFoundBySearch()
    {
        const QStringList words{QStringLiteral("AUTO'S"), QStringLiteral("A\\B"), QStringLiteral("A\"B"),
                                QStringLiteral("IDEEËN")};
        Windows w;
        open(w);
        for (const QString& typed : words) {
            type(word(w.add), typed);
            voegToe(w.add);
        }
        // All four words with awkward characters are stored, one row each.
        QCOMPARE(storedRows().size(), words.size());
        // Closing the dialog must enable the main window again before the search is used.
        QTest::mouseClick(child(w.add, QStringLiteral("AfsluitenBt")), Qt::LeftButton);
        QVERIFY(w.main.isEnabled());

        for (const QString& stored : words) {
            QStringList letters;
            // Each stored word is split into single letters; for example, "A\B" gives "A", "\" and
            // "B". The search must then return exactly that word and no other.
            for (QChar c : stored)
                letters << QString(c);
            QCOMPARE(w.found(QString::number(stored.size()), letters), QStringList{stored});
        }
        QVERIFY(shown.isEmpty());
    }

    void rejectedWordIsKept_data()
    {
        // Run once a first word is stored, so the dialog is connected.
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<bool>("dropConnection");
        QTest::addColumn<QString>("reason"); // part of the server's error text
        // A unique index plus a KAAS row put in directly, so the dialog's KAAS is refused by the
        // server as a duplicate.
        QTest::newRow("duplicate") << QStringList{"ALTER TABLE kv.kvls ADD UNIQUE INDEX uniek (woord)",
                                                  "INSERT INTO kv.kvls VALUES ('KAAS','4','null','null','null','null','null')"}
                                   << false << "Duplicate entry 'KAAS'";
        // No unique index here; with KAAS already in the table, the program's own wording must
        // still appear around the duplicate text.
        QTest::newRow("already stored")
            << QStringList{"INSERT INTO kv.kvls VALUES ('KAAS','4','null','null','null','null','null')"} << false
            << "Dat woord staat al in de woordentabel (Duplicate entry 'KAAS'";
        // What a cluster answers when another server took the same word at
        // that moment, here every time (the trigger's counter is kept
        // outside the refused statement's transaction).
        QTest::newRow("refused at the same moment, every time")
            << QStringList{"CREATE TABLE kv.pogingen (n INT) ENGINE=Aria", "INSERT INTO kv.pogingen VALUES (0)",
                           "CREATE TRIGGER kv.gelijktijdig BEFORE INSERT ON kv.kvls FOR EACH ROW BEGIN "
                           "UPDATE kv.pogingen SET n = n + 1; IF NEW.woord = 'KAAS' THEN SIGNAL SQLSTATE '40001' SET "
                           "MYSQL_ERRNO = 1213, MESSAGE_TEXT = 'Deadlock found when trying to get lock'; END IF; END"}
            << false << "Een ander veranderde de woordentabel op hetzelfde moment; probeer het nog eens (Deadlock found";
        // The word column is narrowed to three characters, so the four-letter KAAS no longer fits.
        QTest::newRow("too long for the column")
            << QStringList{"ALTER TABLE kv.kvls MODIFY woord VARCHAR(3)"} << false << "Data too long for column 'woord'";
        // No statement; instead, every connection of the program's user is killed.
        QTest::newRow("lost connection") << QStringList{} << true << "";
    }
    void rejectedWordIsKept()
    {
        QFETCH(QStringList, change);
        QFETCH(bool, dropConnection);
        QFETCH(QString, reason);
        Windows w;
        open(w);
        type(word(w.add), QStringLiteral("OP"));
        // A first word is stored so that the dialog already holds a connection when the server is
        // changed beneath it.
        voegToe(w.add);
        QVERIFY(w.main.database().isConnected());
        for (const QString& statement : change)
            server.exec(statement);
        if (dropConnection) {
            // Each row holds one connection id; every connection of user puzzelaar is killed.
            for (const QStringList& id :
                 server.select(QStringLiteral("SELECT id FROM information_schema.PROCESSLIST WHERE user = 'puzzelaar'")))
                server.exec(QStringLiteral("KILL CONNECTION %1").arg(id.at(0)));
        }
        // The snapshot is taken after the changes, so rows that a data row itself put in count as
        // already there.
        const QList<QStringList> before = storedRows();

        type(word(w.add), QStringLiteral("KAAS"));
        voegToe(w.add);
        // Exactly one Information box, starting with its heading and holding more text after it.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Information);
        const QString heading = QStringLiteral("Het woord is niet toegevoegd!\n");
        QVERIFY2(shown[0].text.startsWith(heading) && shown[0].text.size() > heading.size(), qPrintable(shown[0].text));
        QVERIFY2(shown[0].text.contains(reason), qPrintable(shown[0].text));
        QCOMPARE(word(w.add)->text(), QStringLiteral("KAAS"));
        QCOMPARE(length(w.add)->text(), QStringLiteral("4"));
        QCOMPARE(QApplication::focusWidget(), word(w.add));
        // The refused word adds no row.
        QCOMPARE(storedRows(), before);
        // A lost connection is opened again only where the INSERT may have
        // gone out (to find out it was not stored); that depends on timing.
        if (!dropConnection)
            QVERIFY(w.main.database().isConnected());
    }

    // The table takes a word once, byte for byte: another case or accent
    // is another word.
    void sameLettersInAnotherCaseAreAnotherWord()
    {
        Windows w;
        open(w);
        // Three spellings that differ only in case each become their own row, with no message.
        for (const QString& typed : {QStringLiteral("kaas"), QStringLiteral("KAAS"), QStringLiteral("Kaas")}) {
            type(word(w.add), typed);
            voegToe(w.add);
        }
        QVERIFY(shown.isEmpty());
        QCOMPARE(storedRows().size(), 3);
    }

    // Refused once because another server took a word at that moment, the
    // add goes once more, as the server's message asks, and stores it once.
    void refusedAtTheSameMomentGoesOnceMore()
    {
        // The counter table counts insert attempts; the trigger refuses only while the count is 1,
        // so the first INSERT fails and the second, with count 2, passes.
        server.exec(QStringLiteral("CREATE TABLE kv.pogingen (n INT) ENGINE=Aria"));
        server.exec(QStringLiteral("INSERT INTO kv.pogingen VALUES (0)"));
        server.exec(QStringLiteral("CREATE TRIGGER kv.gelijktijdig BEFORE INSERT ON kv.kvls FOR EACH ROW BEGIN "
                                   "UPDATE kv.pogingen SET n = n + 1; IF (SELECT n FROM kv.pogingen) = 1 THEN SIGNAL "
                                   "SQLSTATE '40001' SET MYSQL_ERRNO = 1213, MESSAGE_TEXT = 'Deadlock found when trying to "
                                   "get lock'; END IF; END"));
        Windows w;
        open(w);
        type(word(w.add), QStringLiteral("KAAS"));
        voegToe(w.add);
        QVERIFY(shown.isEmpty());
        QCOMPARE(storedRows(), QList<QStringList>{row(QStringLiteral("KAAS"), QStringLiteral("4"))});
        // Two INSERTs reach the server, the refused one and the retry, yet only one row is stored.
        QCOMPARE(inserts().size(), 2);
        QCOMPARE(word(w.add)->text(), QString());
    }

    void stoppedServerKeepsTheWord()
    {
        Windows w;
        open(w);
        type(word(w.add), QStringLiteral("KAAS"));
        // The server is stopped after typing but before the press, so the press finds no server.
        server.stop();
        voegToe(w.add);
        // The server is restarted before the checks, so the next press can connect.
        server.start();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Information);
        QCOMPARE(shown[0].text, QStringLiteral("Kan de mySQL server niet vinden!"));
        QCOMPARE(word(w.add)->text(), QStringLiteral("KAAS"));
        QCOMPARE(length(w.add)->text(), QStringLiteral("4"));
        QVERIFY(inserts().isEmpty());

        // The next press connects and stores it.
        voegToe(w.add);
        // Still one message: the second press stores the word without showing anything.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(storedRows(), QList<QStringList>{row(QStringLiteral("KAAS"), QStringLiteral("4"))});
    }

    void closingGivesTheMainWindowBack_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::newRow("close box") << Ending::CloseBox;
        QTest::newRow("Escape") << Ending::Escape;
        QTest::newRow("Afsluiten") << Ending::Afsluiten;
    }
    void closingGivesTheMainWindowBack()
    {
        QFETCH(Ending, ending);
        Windows w;
        open(w);
        type(word(w.add), QStringLiteral("op"));
        switch (ending) {
        // close() returns true only when the dialog accepts the close event.
        case Ending::CloseBox: QVERIFY(w.add.close()); break;
        case Ending::Escape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
        case Ending::Afsluiten: QTest::mouseClick(child(w.add, QStringLiteral("AfsluitenBt")), Qt::LeftButton); break;
        }
        // However the dialog is ended, it hides, enables the main window and stores nothing.
        QVERIFY(!w.add.isVisible());
        QVERIFY(w.main.isEnabled());
        QVERIFY(inserts().isEmpty());
        // The main window can be closed again.
        QVERIFY(w.main.close());
    }
};

// QTEST_MAIN creates a QApplication, which the widget tests need.
QTEST_MAIN(TestAddWord)
#include "tst_addword.moc"
