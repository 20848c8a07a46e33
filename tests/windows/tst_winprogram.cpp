// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows program end to end: its windows as start-up makes them, the
// configuration in the registry, a real server over TCP.
#include <algorithm>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "forms/uitgebreidzoeken.h"
#include "tests/support/extendedsearchdriver.h"
#include "tests/support/mainwindowdriver.h"
#include "tests/support/widgettest.h"
#include "tests/windows/registrykeys.h"
#include "tests/windows/testmain.h"
#include "tests/windows/testserver.h"

namespace reg = kvtest::reg;
using kvtest::child;

namespace {

const QString Key = QStringLiteral("Software\\Morvek\\Kwisvinder\\Parameters\\mySQL");

QString subkey(int n)
{
    return Key + QLatin1Char('\\') + QString::number(n);
}

} // namespace

class TestWinProgram : public QObject {
    Q_OBJECT

    kvtest::TestServer server;
    kvtest::MessageRecorder messages;

    // The keys as the installer leaves them, configuration 1 on the test server.
    void writeConfigurations()
    {
        reg::removeTree(QStringLiteral("Software\\Morvek"));
        QVERIFY(reg::setString(Key, QStringLiteral("Configuratie"), QStringLiteral("1")));
        for (int n = 1; n <= 5; ++n) {
            const bool first = n == 1;
            QVERIFY(reg::setString(Key, QStringLiteral("Naam%1").arg(n), first ? QStringLiteral("Lokale server") : QString()));
            QVERIFY(reg::setString(subkey(n), QStringLiteral("Host"), first ? server.host : QString()));
            QVERIFY(reg::setString(subkey(n), QStringLiteral("User"), first ? server.user : QString()));
            QVERIFY(reg::setString(subkey(n), QStringLiteral("Password"), first ? server.password : QString()));
        }
    }

    // Extra, Opties: picks configuration n, fills it in and presses "&OK".
    static void fillInOptions(kvtest::ProgramWindows& windows, int n, const QString& host, const QString& user,
                              const QString& password)
    {
        windows.main.Opties1Click();
        QVERIFY(windows.options.isVisible());
        QVERIFY(kvtest::activate(&windows.options));
        // Chosen from the list as a person does, which the dialog follows.
        auto* combo = child<QComboBox>(windows.options, QStringLiteral("configComboBox"));
        combo->setFocus(Qt::OtherFocusReason);
        combo->showPopup();
        QVERIFY(QTest::qWaitForWindowExposed(combo->view()->window()));
        QTest::keyClick(combo->view(), Qt::Key_Home);
        for (int i = 1; i < n; ++i)
            QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QCOMPARE(combo->currentIndex(), n - 1);
        const auto fill = [&](const char* name, const QString& text) {
            auto* edit = child<QLineEdit>(windows.options, QString::fromLatin1(name));
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            kvtest::type(edit, text);
        };
        fill("hostEditBox", host);
        fill("userEditBox", user);
        fill("passwordEditBox", password);
        QTest::mouseClick(child<QPushButton>(windows.options, QStringLiteral("okButton")), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        if (!server.known())
            QFAIL(qPrintable(server.why()));
    }
    void init()
    {
        writeConfigurations();
        messages.shown.clear();
    }
    void cleanupTestCase() { reg::removeTree(QStringLiteral("Software\\Morvek")); }

    // The search reads configuration 1 from the registry, connects over TCP
    // and lists what the server sends for its statement.
    void searchReachesTheServer()
    {
        const QStringList expected =
            server.select(QStringLiteral("SELECT UPPER(woord) FROM kv.kvls WHERE woord LIKE 'k_a__' ORDER BY woord"));
        QVERIFY2(expected.size() > 1, qPrintable(expected.join(u',')));
        server.clearGeneralLog();
        kvtest::ProgramWindows windows;
        QCOMPARE(windows.found(QStringLiteral("5"), {QStringLiteral("K"), QString(), QStringLiteral("A")}), expected);
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(u'\n')));
        const QStringList log = server.generalLog();
        const QString statement = QStringLiteral("SELECT * FROM kvls WHERE woord LIKE 'K_A__' ORDER BY woord");
        QVERIFY2(std::any_of(log.begin(), log.end(), [&](const QString& s) { return s.startsWith(statement); }),
                 qPrintable(log.join(u'\n')));
    }

    // No server at the configured host: the program's own message.
    void serverNotFound()
    {
        QVERIFY(reg::setString(subkey(1), QStringLiteral("Host"), QStringLiteral("127.0.0.9")));
        kvtest::ProgramWindows windows;
        QVERIFY(windows.found(QStringLiteral("5"), {QStringLiteral("K")}).isEmpty());
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown.at(0).text.startsWith(QStringLiteral("Kan de mySQL server niet vinden!")),
                 qPrintable(messages.shown.at(0).text));
    }

    // "&OK" in the options dialog stores the configuration in the registry
    // as text values, where the next start reads it.
    void optionsWriteTheRegistry()
    {
        {
            kvtest::ProgramWindows windows;
            fillInOptions(windows, 2, QStringLiteral("club.example.nl"), QStringLiteral("lid"), QStringLiteral("één-geheim"));
            QVERIFY(!windows.options.isVisible());
        }
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(u'\n')));
        QCOMPARE(reg::get(Key, QStringLiteral("Configuratie"))->text(), QStringLiteral("2"));
        const auto host = reg::get(subkey(2), QStringLiteral("Host"));
        QVERIFY(host);
        QCOMPARE(host->type, DWORD(REG_SZ));
        QCOMPARE(host->text(), QStringLiteral("club.example.nl"));
        QCOMPARE(reg::get(subkey(2), QStringLiteral("User"))->text(), QStringLiteral("lid"));
        QCOMPARE(reg::get(subkey(2), QStringLiteral("Password"))->text(), QStringLiteral("één-geheim"));
        // Configuration 1 is as it was.
        QCOMPARE(reg::get(subkey(1), QStringLiteral("Host"))->text(), server.host);
    }

    // A user who may not write the computer's settings: the error box says
    // so in Dutch and what to ask the administrator; the search still works.
    void optionsRefusedForAStandardUser()
    {
        QVERIFY(reg::setSecurity(subkey(1), QStringLiteral("D:P(A;;KR;;;WD)")));
        QVERIFY(reg::setSecurity(Key, QStringLiteral("D:P(A;;KR;;;WD)")));
        kvtest::ProgramWindows windows;
        fillInOptions(windows, 1, server.host, server.user, server.password);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown.at(0).kind, kv::MessageBox::Kind::Error);
        const QString text = messages.shown.at(0).text;
        QVERIFY2(text.startsWith(QStringLiteral("Failed to set data for 'Configuratie'\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Vraag de beheerder van deze computer")), qPrintable(text));
        QCOMPARE(reg::get(subkey(1), QStringLiteral("Host"))->text(), server.host);
        messages.shown.clear();
        if (windows.options.isVisible())
            QTest::mouseClick(child<QPushButton>(windows.options, QStringLiteral("annulerenButton")), Qt::LeftButton);
        QVERIFY(!windows.found(QStringLiteral("5"), {QStringLiteral("K"), QString(), QStringLiteral("A")}).isEmpty());
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(u'\n')));
    }

    // "Uitgebreid zoeken" from the Extra menu: a clue finds its word over the
    // window's own, non-blocking connection.
    void extendedSearchFindsByClue()
    {
        kvtest::ProgramWindows windows;
        auto* entry = windows.program.HoofdVenster->findChild<QAction*>(QStringLiteral("UitgebreidZoeken1"));
        QVERIFY(entry);
        entry->trigger();
        kv::TUitgebreidZoeken* window = windows.program.UitgebreidZoeken.get();
        QVERIFY(window && window->isVisible());
        kvtest::ExtendedSearchDriver search(*window);
        kvtest::type(search.clue(), QStringLiteral("dagblad"));
        QTRY_VERIFY2_WITH_TIMEOUT(search.words().contains(QStringLiteral("KRANT")), qPrintable(search.words().join(u',')), 30000);
        kvtest::type(search.pattern(), QStringLiteral("K?A??"));
        QTRY_COMPARE_WITH_TIMEOUT(search.words().value(0), QStringLiteral("KRANT"), 30000);
    }
};

KV_WINDOWS_TEST_MAIN(TestWinProgram, QApplication)
#include "tst_winprogram.moc"
