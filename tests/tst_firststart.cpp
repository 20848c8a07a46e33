// SPDX-License-Identifier: GPL-3.0-or-later
// The first start on a computer where Kwisvinder was never set up: no hive
// of the user's, none of the machine's. The first search that finds no
// server says what is missing and how to set it up, once in a box and every
// time in the line of "Uitgebreid zoeken"; a configured program's messages
// stay as they are. No server answers anywhere in this test: the client
// library's default socket is one that does not exist.
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "tests/support/configurationplaces.h"
#include "tests/support/extendedsearchdriver.h"
#include "tests/support/mainwindowdriver.h"
#include "tests/support/privateserver.h"
#include "tests/support/widgettest.h"

using namespace kv;

namespace {

const QString NotFound = QStringLiteral("Kan de mySQL server niet vinden!");

} // namespace

class TestFirstStart : public QObject {
    Q_OBJECT

    kvtest::ConfigurationPlaces places;
    QString note() const
    {
        return QStringLiteral("Kwisvinder is op deze computer nog niet ingericht: er is geen serverconfiguratie, niet "
                              "van u en niet van de computer (%1). De beheerder van de computer richt Kwisvinder in "
                              "voor alle gebruikers met:\nsudo kwisvinder-setup all --machine --words "
                              "/usr/share/dict/dutch\nMeer hierover staat in de help, onder Meldingen.")
            .arg(places.machine());
    }

    // A configuration for a server that is not there.
    static void writeHive(const QString& path)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        PrivateServer::writeConfigurationHive(
            path, QStringLiteral("1"),
            {{QStringLiteral("1"), QStringLiteral("Weg"), QString(), QStringLiteral("niemand"), QStringLiteral("x")}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(places.isValid());
        // Read by the client library at its first use, which is after this.
        qputenv("MYSQL_UNIX_PORT", QFile::encodeName(places.path(QStringLiteral("geen.sock"))));
        qputenv("MYSQL_TCP_PORT", "1");
    }

    void init() { places.reset(); }

    // The main window's box: the note with the first failure only, and only
    // where no configuration was found at all.
    void mainWindowSaysOnceWhatIsMissing_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("told");
        QTest::newRow("nothing anywhere") << QString() << true;
        QTest::newRow("the user's own") << QStringLiteral("own") << false;
        QTest::newRow("the machine's") << QStringLiteral("machine") << false;
        QTest::newRow("one named, missing") << QStringLiteral("named") << false;
    }
    void mainWindowSaysOnceWhatIsMissing()
    {
        QFETCH(QString, place);
        QFETCH(bool, told);
        if (place == QLatin1String("own"))
            writeHive(places.own());
        else if (place == QLatin1String("machine"))
            writeHive(places.machine());
        else if (place == QLatin1String("named"))
            qputenv("KWISVINDER_REGISTRY", QFile::encodeName(places.path(QStringLiteral("genoemd.reg"))));

        kvtest::MessageRecorder messages;
        kvtest::ProgramWindows windows;
        windows.search(QStringLiteral("5"), {QStringLiteral("K")});
        windows.searchAgain();
        windows.searchAgain();
        const QStringList expected{told ? NotFound + QLatin1Char('\n') + note() : NotFound, NotFound, NotFound};
        QCOMPARE(messages.texts(), expected);
        // Nothing was made on the way.
        QCOMPARE(QFile::exists(places.own()), place == QLatin1String("own"));
    }

    // Our window's line says it at every failure: a line does not nag, and
    // the next key would otherwise wipe it.
    void extendedSearchSaysItEveryTime()
    {
        kvtest::MessageRecorder messages;
        kvtest::ExtendedSearchWindow window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.window));
        QLineEdit* pattern = window.pattern();
        QLabel* result = window.result();
        for (const QString& typed : {QStringLiteral("K?A??"), QStringLiteral("K?A?T")}) {
            pattern->setText(typed);
            QTRY_COMPARE(result->text(), NotFound + QLatin1Char('\n') + note());
            result->clear();
        }
        QVERIFY(messages.texts().isEmpty());
    }
};

QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
