// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog against a real hive file: what it shows, what OK
// stores, what Annuleren leaves alone, how it fails, and how its settings
// reach the main window's connection on a private server.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <string>

#include "app/hoofdvenster.h"
#include "db/configuration.h"
#include "forms/kvopties.h"
#include "platform/hivefile.h"
#include "platform/messagebox.h"
#include "tests/support/mainwindowdriver.h"
#include "tests/support/programfixture.h"
#include "tests/support/widgettest.h"

using namespace kv;
using kvtest::child;
using kvtest::ProgramFixture;

namespace {

// The value these tests expect program.stored() to give when nothing is stored, as in the
// failedWriteKeepsTheDialogOpen rows.
const QString Missing = ProgramFixture::Missing;

QString subkey(int n)
{
    // The name of configuration n's subkey, used with stored() to read its Host, User and
    // Password.
    return ProgramFixture::subkey(n);
}

// Configuration n as written in round r of a test: names, hosts and
// passwords differ per round, so a reload shows.
PrivateServer::StoredConfiguration configuration(int n, int round = 1)
{
    // names.at(n - 1) needs n from 1 to 5. Round 1 gives plain names ("Laptop" for 3) and round 2
    // adds the round ("Laptop 2"). Host and password also carry the round ("db3-2.example",
    // "geheim3-2"), but the user does not ("gebruiker3").
    static const QStringList names{QStringLiteral("Thuis"), QStringLiteral("Werk"), QStringLiteral("Laptop"),
                                   QStringLiteral("Server"), QStringLiteral("Reserve")};
    return {QString::number(n), round == 1 ? names.at(n - 1) : QStringLiteral("%1 %2").arg(names.at(n - 1)).arg(round),
            QStringLiteral("db%1-%2.example").arg(n).arg(round), QStringLiteral("gebruiker%1").arg(n),
            QStringLiteral("geheim%1-%2").arg(n).arg(round)};
}

QStringList names(int round = 1)
{
    QStringList list;
    // configuration() knows five names, so this loop relies on ConfigurationCount being no more
    // than five.
    for (int n = 1; n <= ConfigurationCount; ++n)
        list << configuration(n, round).name;
    return list;
}

QStringList items(const QComboBox* combo)
{
    QStringList list;
    // Reads the texts the combo holds, in order, including an item renamed or appended by typing.
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

} // namespace

// All tests share one ProgramFixture and its hive file. init rewrites five configurations with "3"
// active and clears the recorded boxes before each test, and each test builds its own
// ProgramWindows.
class TestOptions : public QObject {
    Q_OBJECT

    ProgramFixture program{{.words = {QStringLiteral("op"), QStringLiteral("aa"), QStringLiteral("kaas")}}};
    // The path of the hive file that the fixture writes and the dialog reads. Some tests edit or
    // remove it directly.
    const QString hive = program.hive();

    // Each accessor finds a dialog widget by its object name.
    static QComboBox* combo(ToptiesForm& o) { return child<QComboBox>(o, QStringLiteral("configComboBox")); }
    static QLineEdit* host(ToptiesForm& o) { return child<QLineEdit>(o, QStringLiteral("hostEditBox")); }
    static QLineEdit* user(ToptiesForm& o) { return child<QLineEdit>(o, QStringLiteral("userEditBox")); }
    static QLineEdit* password(ToptiesForm& o) { return child<QLineEdit>(o, QStringLiteral("passwordEditBox")); }
    static QPushButton* ok(ToptiesForm& o) { return child<QPushButton>(o, QStringLiteral("okButton")); }
    static QPushButton* annuleren(ToptiesForm& o) { return child<QPushButton>(o, QStringLiteral("annulerenButton")); }

    // active is stored as given, so tests can store "7", "0", "" or "drie" to reach the dialog's
    // out-of-range and parse-failure paths.
    void writeFive(const QString& active, int round = 1) const
    {
        QList<PrivateServer::StoredConfiguration> list;
        for (int n = 1; n <= ConfigurationCount; ++n)
            list << configuration(n, round);
        program.writeHive(active, list);
    }

    // The texts of the boxes shown since init().
    QStringList shown() const { return program.messages.texts(); }

    // Opens the dialog as the menu does and makes it the active window, so
    // focus and accelerators behave as for a user.
    static bool open(THoofdVenster& w, ToptiesForm& o)
    {
        // Opties1Click is the same handler the menu calls. open fails unless the dialog came up
        // and could be activated.
        w.Opties1Click();
        return o.isVisible() && kvtest::activate(&o);
    }

    static void typeName(ToptiesForm& o, const QString& name)
    {
        // Ctrl+A selects the combo's edit text, so the typed name replaces the old one instead of
        // being appended to it.
        combo(o)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(combo(o), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(combo(o), name);
    }

private slots:
    void initTestCase()
    {
        program.start();
        program.prepare();
    }

    void init()
    {
        // Every test starts from the same stored state, so writes and errors from one test do not
        // reach the next.
        writeFive(QStringLiteral("3"));
        program.messages.shown.clear();
    }

    // Each showing reloads: first "3", then the row's value with other names.
    void showingLoadsTheStoredChoice_data()
    {
        QTest::addColumn<QString>("active");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("configuration"); // whose host, user, password the edits show
        QTest::addColumn<int>("round");
        QTest::addColumn<QStringList>("errors");
        // Stored "3" or "5" selects item active-1 and shows round 2's values. "7" and "0" fall
        // outside 1..5: there is no current item, the edits are emptied and no error shows.
        QTest::newRow("3") << "3" << 2 << 3 << 2 << QStringList{};
        QTest::newRow("5") << "5" << 4 << 5 << 2 << QStringList{};
        QTest::newRow("out of range") << "7" << -1 << 7 << 2 << QStringList{};
        // The edits are empty because exists is false for configuration 0.
        QTest::newRow("0") << "0" << -1 << 0 << 2 << QStringList{};
        // The edits and the choice stay as the first showing left them.
        QTest::newRow("empty") << "" << -1 << 3 << 1 << QStringList{QStringLiteral("'' is not a valid integer value.")};
        QTest::newRow("not a number") << "drie" << -1 << 3 << 1
                                      << QStringList{QStringLiteral("'drie' is not a valid integer value.")};
    }
    void showingLoadsTheStoredChoice()
    {
        QFETCH(QString, active);
        QFETCH(int, index);
        QFETCH(int, configuration);
        QFETCH(int, round);
        QFETCH(QStringList, errors);
        kvtest::ProgramWindows windows;
        THoofdVenster& w = windows.main;
        ToptiesForm& o = windows.options;

        QVERIFY(open(w, o));
        QCOMPARE(items(combo(o)), names());
        // The first showing loads "3" from init, so index 2 is "Laptop".
        QCOMPARE(combo(o)->currentIndex(), 2);
        QCOMPARE(combo(o)->currentText(), QStringLiteral("Laptop"));
        QCOMPARE(host(o)->text(), ::configuration(3).host);
        // The dialog is closed before the hive is rewritten, so the second showing must reload
        // from it.
        QTest::mouseClick(annuleren(o), Qt::LeftButton);
        QVERIFY(!o.isVisible());

        writeFive(active, 2);
        QVERIFY(open(w, o));
        QCOMPARE(shown(), errors);
        QVERIFY(o.isVisible());
        QCOMPARE(items(combo(o)), names(2));
        QCOMPARE(combo(o)->currentIndex(), index);
        QCOMPARE(combo(o)->currentText(), index < 0 ? QString() : names(2).at(index));
        // After a parse failure selectedIndex keeps 2; otherwise it follows the stored choice.
        QCOMPARE(o.selectedIndex, errors.isEmpty() ? index : 2);
        QCOMPARE(o.nameEdited, false);
        const bool exists = configuration >= 1 && configuration <= ConfigurationCount;
        // For a configuration outside 1..5, configuration 1 only fills a value that is never
        // compared.
        const auto expected = ::configuration(exists ? configuration : 1, round);
        QCOMPARE(host(o)->text(), exists ? expected.host : QString());
        QCOMPARE(user(o)->text(), exists ? expected.user : QString());
        QCOMPARE(password(o)->text(), exists ? expected.password : QString());
    }

    void whileOpenOnlyTheDialogTakesInput()
    {
        kvtest::ProgramWindows windows;
        THoofdVenster& w = windows.main;
        ToptiesForm& o = windows.options;
        QVERIFY(!o.isVisible());
        // The menu action opens the dialog modally: the main window is disabled while the dialog
        // stays enabled.
        w.findChild<QAction*>(QStringLiteral("Opties1"))->trigger();
        QVERIFY(kvtest::activate(&o));
        QVERIFY(!w.isEnabled());
        QVERIFY(o.isEnabled());
        // The dialog carries neither a close button nor a system menu.
        QVERIFY(!(o.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));

        host(o)->clear();
        host(o)->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(host(o), QStringLiteral("db.example"));
        QCOMPARE(host(o)->text(), QStringLiteral("db.example"));
        // Neither button is a default one: Enter in a field leaves nothing.
        QTest::keyClick(host(o), Qt::Key_Return);
        QVERIFY(o.isVisible());
        QVERIFY(!w.isEnabled());
        // Typing "5" into the main window's field leaves it at "2", because the disabled window
        // takes no keys.
        auto* count = child<QLineEdit>(w, QStringLiteral("AantalLetters"));
        QTest::keyClicks(count, QStringLiteral("5"));
        QCOMPARE(count->text(), QStringLiteral("2"));

        // The password is never drawn in clear.
        const QString secret = password(o)->text();
        // Configuration 3's password "geheim3-1" contains 'g', so any letter of it drawn on screen
        // would show up in the check below.
        QCOMPARE(secret, ::configuration(3).password);
        QCOMPARE(password(o)->displayText().size(), secret.size());
        QVERIFY(!password(o)->displayText().contains(QLatin1Char('g')));
        QCOMPARE(password(o)->displayText(), QString(secret.size(), QLatin1Char('*')));

        const QList<std::pair<Qt::Key, QWidget*>> accelerators{
            {Qt::Key_G, user(o)}, {Qt::Key_W, password(o)}, {Qt::Key_C, combo(o)}};
        // Each Alt+key goes to whatever has focus and must move focus to its field, so the
        // accelerators work from anywhere in the dialog.
        for (const auto& [key, target] : accelerators) {
            QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), target);
        }
    }

    void placedOverTheMainWindowOnceThenWhereLeft()
    {
        kvtest::ProgramWindows windows;
        THoofdVenster& w = windows.main;
        ToptiesForm& o = windows.options;
        // The main window is moved first, so the centering check below uses a known place.
        w.move(200, 150);
        QVERIFY(open(w, o));
        // QTRY_COMPARE waits for the window system to give the frame its final size.
        QTRY_COMPARE(o.frameGeometry().size(), QSize(280, 234));
        QCOMPARE(o.frameGeometry().center(), w.frameGeometry().center());

        o.move(30, 40);
        QTest::mouseClick(annuleren(o), Qt::LeftButton);
        // The main window moves again, yet the dialog reopens where it was left, so centering
        // happens only on the first showing.
        w.move(300, 200);
        QVERIFY(open(w, o));
        QCOMPARE(o.pos(), QPoint(30, 40));
    }

    void pickingFromTheListAndOk()
    {
        kvtest::ProgramWindows windows;
        THoofdVenster& w = windows.main;
        ToptiesForm& o = windows.options;
        QVERIFY(open(w, o));
        combo(o)->setFocus(Qt::OtherFocusReason);
        combo(o)->showPopup();
        QAbstractItemView* view = combo(o)->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        // Two Downs from "Laptop" at index 2 reach index 4, the fifth configuration.
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->window()->isVisible());

        const auto fifth = configuration(5);
        QCOMPARE(combo(o)->currentText(), fifth.name);
        QCOMPARE(o.selectedIndex, 4);
        QCOMPARE(o.nameEdited, false);
        QCOMPARE(host(o)->text(), fifth.host);
        QCOMPARE(user(o)->text(), fifth.user);
        QCOMPARE(password(o)->text(), fifth.password);

        // Only the user is changed, so the stored check below can tell the edit from the loaded
        // values.
        user(o)->setText(QStringLiteral("beheerder"));
        QTest::mouseClick(ok(o), Qt::LeftButton);
        QVERIFY(shown().isEmpty());
        QVERIFY(!o.isVisible());
        QVERIFY(w.isEnabled());
        // OK stores the active number, the name and subkey 5's three values, and leaves subkey 3
        // alone.
        QCOMPARE(program.stored(QStringLiteral("Configuratie")), QStringLiteral("5"));
        QCOMPARE(program.stored(QStringLiteral("Naam5")), fifth.name);
        QCOMPARE(program.stored(subkey(5), QStringLiteral("Host")), fifth.host);
        QCOMPARE(program.stored(subkey(5), QStringLiteral("User")), QStringLiteral("beheerder"));
        QCOMPARE(program.stored(subkey(5), QStringLiteral("Password")), fifth.password);
        QCOMPARE(program.stored(subkey(3), QStringLiteral("User")), configuration(3).user);
        // The main window's connection settings take the same values, including the edited user.
        QCOMPARE(w.database().settings().host, fifth.host.toStdString());
        QCOMPARE(w.database().settings().user, std::string("beheerder"));
        QCOMPARE(w.database().settings().password, fifth.password.toStdString());
    }

    // A typed name replaces the item once the combo is left; OK pressed by
    // its accelerator leaves the focus, and so the old name, in place.
    void renamingByTyping_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("storedName");
        QTest::newRow("Tab, then OK clicked") << "Kantoor"
                                              << "tab"
                                              << "Kantoor";
        // Neither Enter nor leaving picks the item that has the typed text.
        QTest::newRow("another item's name") << "Server"
                                             << "tab"
                                             << "Server";
        QTest::newRow("OK clicked") << "Kantoor"
                                    << "click"
                                    << "Kantoor";
        QTest::newRow("Alt+O") << "Kantoor"
                               << "alt+o"
                               << "Werk";
    }
    void renamingByTyping()
    {
        QFETCH(QString, name);
        QFETCH(QString, leave);
        QFETCH(QString, storedName);
        writeFive(QStringLiteral("2"));
        kvtest::ProgramWindows windows;
        THoofdVenster& w = windows.main;
        ToptiesForm& o = windows.options;
        QVERIFY(open(w, o));
        typeName(o, name);
        // Enter in the combo neither closes the dialog nor touches the list: nameEdited is set,
        // and the items change only once focus leaves.
        QTest::keyClick(combo(o), Qt::Key_Return);
        QVERIFY(o.isVisible());
        QVERIFY(o.nameEdited);
        QCOMPARE(o.selectedIndex, 1);
        QCOMPARE(items(combo(o)), names());
        QCOMPARE(combo(o)->currentText(), name);
        QCOMPARE(host(o)->text(), configuration(2).host);

        if (leave == QLatin1String("tab")) {
            QTest::keyClick(combo(o), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), host(o));
            QStringList renamed = names();
            // After Tab the item at index 1 is renamed in place, with no item added.
            renamed[1] = name;
            QCOMPARE(items(combo(o)), renamed);
            QCOMPARE(combo(o)->currentText(), name);
            QCOMPARE(o.selectedIndex, 1);
            QCOMPARE(host(o)->text(), configuration(2).host);
            QTest::mouseClick(ok(o), Qt::LeftButton);
        } else if (leave == QLatin1String("click")) {
            QTest::mouseClick(ok(o), Qt::LeftButton);
        } else {
            QTest::keyClick(combo(o), Qt::Key_O, Qt::AltModifier);
            // A mnemonic presses its button visibly: the click comes a moment later.
            QTRY_VERIFY(!o.isVisible());
        }
        QVERIFY(shown().isEmpty());
        QVERIFY(!o.isVisible());
        QVERIFY(w.isEnabled());
        QCOMPARE(program.stored(QStringLiteral("Configuratie")), QStringLiteral("2"));
        QCOMPARE(program.stored(QStringLiteral("Naam2")), storedName);
        // Naam3 is unchanged, so only the selected entry was renamed.
        QCOMPARE(program.stored(QStringLiteral("Naam3")), QStringLiteral("Laptop"));
    }

    void leavingStoresNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Annuleren clicked") << "click";
        QTest::newRow("Alt+A") << "alt+a";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("closed by the window system") << "close";
    }
    void leavingStoresNothing()
    {
        QFETCH(QString, how);
        // The file's bytes are taken before opening, so every way of leaving must leave the hive
        // byte-for-byte the same.
        const QByteArray before = program.hiveBytes();
        kvtest::ProgramWindows windows;
        THoofdVenster& w = windows.main;
        ToptiesForm& o = windows.options;
        QVERIFY(open(w, o));
        typeName(o, QStringLiteral("Kantoor"));
        QTest::keyClick(combo(o), Qt::Key_Tab);
        // Both the name, put into the list by Tab, and the host are changed before leaving.
        QTest::keyClicks(host(o), QStringLiteral("anders"));

        if (how == QLatin1String("click"))
            QTest::mouseClick(annuleren(o), Qt::LeftButton);
        else if (how == QLatin1String("alt+a"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QVERIFY(o.close());
        QTRY_VERIFY(!o.isVisible());
        QVERIFY(w.isEnabled());
        QVERIFY(shown().isEmpty());
        QCOMPARE(program.hiveBytes(), before);
        // The connection's host is still empty, so nothing reached w.database() either.
        QCOMPARE(w.database().settings().host, std::string());

        // Reopening reloads from the hive: the typed name and host are gone.
        QVERIFY(open(w, o));
        QCOMPARE(items(combo(o)), names());
        QCOMPARE(host(o)->text(), configuration(3).host);
    }

    void typedNameWithoutSelectionIsAppended()
    {
        // With "7" stored, nothing is selected and selectedIndex is -1.
        writeFive(QStringLiteral("7"));
        kvtest::ProgramWindows windows;
        THoofdVenster& w = windows.main;
        ToptiesForm& o = windows.options;
        QVERIFY(open(w, o));
        QCOMPARE(o.selectedIndex, -1);
        typeName(o, QStringLiteral("Nieuw"));
        QTest::keyClick(combo(o), Qt::Key_Tab);
        // With nothing selected, leaving the combo appends the typed name as a new item.
        QCOMPARE(items(combo(o)), names() << QStringLiteral("Nieuw"));
        QCOMPARE(combo(o)->currentText(), QStringLiteral("Nieuw"));
        QCOMPARE(o.selectedIndex, -1);

        // No selection means configuration 0, which exists only if made by hand.
        HiveFile(hive.toStdString()).update([](Hive& h) {
            h.addKey(subkey(0).toStdString());
            return true;
        });
        QTest::keyClicks(host(o), QStringLiteral("db0.example"));
        QTest::mouseClick(ok(o), Qt::LeftButton);
        QVERIFY(shown().isEmpty());
        QVERIFY(!o.isVisible());
        // Naam0 reads empty and Naam5 keeps "Reserve", so neither stored name took "Nieuw".
        QCOMPARE(program.stored(QStringLiteral("Configuratie")), QStringLiteral("0"));
        QCOMPARE(program.stored(QStringLiteral("Naam0")), QString());
        QCOMPARE(program.stored(subkey(0), QStringLiteral("Host")), QStringLiteral("db0.example"));
        QCOMPARE(program.stored(QStringLiteral("Naam5")), QStringLiteral("Reserve"));
    }

    void failedWriteKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("configuratie"); // stored afterwards
        QTest::addColumn<QString>("name"); // Naam<configuratie> stored afterwards
        const QString noInteger = QStringLiteral("'' is not a valid integer value.");
        const QString noKey = QStringLiteral("Failed to set data for 'Configuratie'");
        const QString noSubkey = QStringLiteral("Failed to set data for 'Host'");
        // With no file, or no Configuratie value, opening already fails to parse '' and shows the
        // first error. OK then fails writing Configuratie, so nothing is stored.
        QTest::newRow("no hive file") << "nofile" << QStringList{noInteger, noKey} << Missing << Missing;
        QTest::newRow("key missing") << "nokey" << QStringList{noInteger, noKey} << Missing << Missing;
        // Configuratie and Naam are written before Host, so they stay stored when the write fails
        // at the missing subkey. For "7", that is configuration 0.
        QTest::newRow("subkey missing") << "nosubkey" << QStringList{noSubkey} << "3"
                                        << "";
        QTest::newRow("out of range") << "seven" << QStringList{noSubkey} << "0"
                                      << "";
    }
    void failedWriteKeepsTheDialogOpen()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, errors);
        QFETCH(QString, configuratie);
        QFETCH(QString, name);
        if (setup == QLatin1String("nofile")) {
            QFile::remove(hive);
        } else if (setup == QLatin1String("nokey")) {
            QFile file(hive);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The file has the Parameters key with only an unrelated value, so no Configuratie can
            // be read from it.
            file.write("Windows Registry Editor Version 5.00\n\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters]\n\"Iets\"=\"anders\"\n");
        } else if (setup == QLatin1String("nosubkey")) {
            // Configuration 3 is left out while "3" stays active, so OK has no subkey to write
            // Host into.
            program.writeHive(QStringLiteral("3"), {configuration(1), configuration(2), configuration(4), configuration(5)});
        } else {
            writeFive(QStringLiteral("7"));
        }

        kvtest::ProgramWindows windows;
        THoofdVenster& w = windows.main;
        ToptiesForm& o = windows.options;
        QVERIFY(open(w, o));
        host(o)->setText(QStringLiteral("db.example"));
        QTest::mouseClick(ok(o), Qt::LeftButton);
        QCOMPARE(shown(), errors);
        // After a failed write the dialog stays open and the main window stays disabled.
        QVERIFY(o.isVisible());
        QVERIFY(!w.isEnabled());
        QCOMPARE(program.stored(QStringLiteral("Configuratie")), configuratie);
        // Naam<n> is checked only when a Configuratie value exists to name it.
        if (configuratie != Missing)
            QCOMPARE(program.stored(QStringLiteral("Naam") + configuratie), name);
    }

    void okChangesNotTheOpenConnection()
    {
        program.writeHive();
        kvtest::ProgramWindows windows;
        THoofdVenster& w = windows.main;
        ToptiesForm& o = windows.options;
        // A search on "2" finds the fixture's two-letter words, op and aa, in upper case, so the
        // connection works.
        QCOMPARE(windows.found(QStringLiteral("2")), (QStringList{QStringLiteral("AA"), QStringLiteral("OP")}));
        QVERIFY(w.database().isConnected());

        QVERIFY(open(w, o));
        // OK changes the settings, yet the connection stays open and the next search still finds
        // the same words through it.
        host(o)->setText(QStringLiteral("192.0.2.1"));
        QTest::mouseClick(ok(o), Qt::LeftButton);
        QVERIFY(!o.isVisible());
        QCOMPARE(w.database().settings().host, std::string("192.0.2.1"));
        QVERIFY(w.database().isConnected());

        QCOMPARE(windows.found(QStringLiteral("2")), (QStringList{QStringLiteral("AA"), QStringLiteral("OP")}));
        QVERIFY(shown().isEmpty());
    }

    void emptiedHostReadsTheRegistryAtTheNextConnection()
    {
        program.writeHive();
        kvtest::ProgramWindows windows;
        THoofdVenster& w = windows.main;
        ToptiesForm& o = windows.options;
        QVERIFY(open(w, o));
        // The host is emptied and a user is set, and the user reaches both the settings and the
        // hive.
        host(o)->clear();
        user(o)->setText(QStringLiteral("niemand"));
        QTest::mouseClick(ok(o), Qt::LeftButton);
        QCOMPARE(w.database().settings().user, std::string("niemand"));
        QCOMPARE(program.stored(subkey(1), QStringLiteral("User")), QStringLiteral("niemand"));

        // Put the account right in the registry only: a search that works
        // has read it there.
        HiveFile(hive.toStdString()).update([](Hive& h) {
            // && makes the User write happen only if the Host write succeeded. A search that then
            // succeeds, with these values in the settings, shows the empty host made the
            // connection read them from the hive.
            return h.setString(subkey(1).toStdString(), "Host", "localhost") &&
                h.setString(subkey(1).toStdString(), "User", "puzzelaar");
        });
        QCOMPARE(windows.found(QStringLiteral("2")), (QStringList{QStringLiteral("AA"), QStringLiteral("OP")}));
        QVERIFY(shown().isEmpty());
        QCOMPARE(w.database().settings().host, std::string("localhost"));
        QCOMPARE(w.database().settings().user, std::string("puzzelaar"));
    }
};

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
