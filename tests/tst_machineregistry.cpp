// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's hive, shared by all users of a computer, beside each user's
// own: where it is looked for, which one the program reads, and that a write
// goes to the user's own, made from the machine's, never to the machine's.
#include <QtTest>

#include <sys/stat.h>

#include "db/configuration.h"
#include "platform/hivefile.h"
#include "platform/machineregistry.h"
#include "tests/support/configurationplaces.h"

using namespace kv;

namespace {

const std::string ConfigKey(ConfigurationKey);

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

mode_t modeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A hive as a person or the setup writes it: a comment, CRLF, and the
// active configuration 1 with its name and account.
QByteArray hiveText(const char* name, const char* user)
{
    return QByteArray("Windows Registry Editor Version 5.00\r\n\r\n; ingericht door de beheerder\r\n"
                      "[HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters\\mySQL]\r\n"
                      "\"Configuratie\"=\"1\"\r\n\"Naam1\"=\"") +
        name +
        "\"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters\\mySQL\\1]\r\n"
        "\"Host\"=\"localhost\"\r\n\"User\"=\"" +
        user + "\"\r\n\"Password\"=\"geheim\"\r\n";
}

} // namespace

class TestMachineRegistry : public QObject {
    Q_OBJECT

    kvtest::ConfigurationPlaces places;

private slots:
    void init()
    {
        QVERIFY(places.isValid());
        places.reset();
    }

    // $XDG_CONFIG_DIRS in order, the first folder that holds a hive; when
    // none does, the first folder; relative entries do not count.
    void machineHiveIsLookedForInTheConfigurationFolders_data()
    {
        QTest::addColumn<QByteArray>("folders");
        QTest::addColumn<QStringList>("holding");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unset") << QByteArray() << QStringList() << QStringLiteral("/etc/xdg/kwisvinder/registry.reg");
        QTest::newRow("none holds one") << QByteArray("@/a:@/b") << QStringList()
                                        << QStringLiteral("@/a/kwisvinder/registry.reg");
        QTest::newRow("the second holds one")
            << QByteArray("@/a:@/b") << QStringList{QStringLiteral("b")} << QStringLiteral("@/b/kwisvinder/registry.reg");
        QTest::newRow("both hold one") << QByteArray("@/a:@/b") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                       << QStringLiteral("@/a/kwisvinder/registry.reg");
        QTest::newRow("relative ignored") << QByteArray("a::@/b") << QStringList{QStringLiteral("a")}
                                          << QStringLiteral("@/b/kwisvinder/registry.reg");
        QTest::newRow("only relative") << QByteArray("a:b") << QStringList()
                                       << QStringLiteral("/etc/xdg/kwisvinder/registry.reg");
    }
    void machineHiveIsLookedForInTheConfigurationFolders()
    {
        QFETCH(QByteArray, folders);
        QFETCH(QStringList, holding);
        QFETCH(QString, expected);
        const QByteArray base = QFile::encodeName(places.folder());
        if (folders.isNull())
            qunsetenv("XDG_CONFIG_DIRS");
        else
            qputenv("XDG_CONFIG_DIRS", folders.replace('@', base));
        for (const QString& folder : holding)
            writeBytes(places.path(folder + QStringLiteral("/kwisvinder/registry.reg")), hiveText("x", "y"));
        QCOMPARE(QString::fromStdString(machineHivePath().string()), expected.replace(QLatin1Char('@'), places.folder()));
    }

    // Which file answers the program's reads.
    void readsTheUsersOwnElseTheMachines_data()
    {
        QTest::addColumn<bool>("withOwn");
        QTest::addColumn<bool>("withMachine");
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("found");
        QTest::newRow("neither") << false << false << false << QString() << false;
        QTest::newRow("machine only") << false << true << false << QStringLiteral("kwisvinder-lezer") << true;
        QTest::newRow("own only") << true << false << false << QStringLiteral("anna") << true;
        QTest::newRow("own wins") << true << true << false << QStringLiteral("anna") << true;
        // A hive named through KWISVINDER_REGISTRY is the whole registry.
        QTest::newRow("named, missing") << false << true << true << QString() << true;
    }
    void readsTheUsersOwnElseTheMachines()
    {
        QFETCH(bool, withOwn);
        QFETCH(bool, withMachine);
        QFETCH(bool, named);
        QFETCH(QString, user);
        QFETCH(bool, found);
        if (withOwn)
            writeBytes(places.own(), hiveText("Eigen", "anna"));
        if (withMachine)
            writeBytes(places.machine(), hiveText("Computer", "kwisvinder-lezer"));
        if (named)
            qputenv("KWISVINDER_REGISTRY", QFile::encodeName(places.path(QStringLiteral("named.reg"))));
        std::string host, name, password;
        std::string read;
        ReadConfiguration(readActiveConfiguration(), host, read, password);
        QCOMPARE(QString::fromStdString(read), user);
        QCOMPARE(registryFound(), found);
        QVERIFY(!QFile::exists(places.own()) || withOwn);
    }

    // OK in Opties writes the active choice, then the configuration, each
    // with an accessor of its own: the first creates the user's hive as a
    // copy of the machine's, byte for byte but for the change; the
    // machine's stays as it was.
    void firstWriteMakesTheUsersOwnFromTheMachines()
    {
        const QByteArray machineBytes = hiveText("Computer", "kwisvinder-lezer");
        writeBytes(places.machine(), machineBytes);
        QVERIFY(QFile::setPermissions(places.machine(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther));
        writeActiveConfiguration("1", "Thuis");
        writeConfiguration("1", "db.thuis.nl", "anna", "nieuw");

        QCOMPARE(readBytes(places.machine()), machineBytes);
        QCOMPARE(modeOf(places.machine()), mode_t(0644));
        QCOMPARE(modeOf(places.own()), mode_t(0600));
        QCOMPARE(modeOf(QFileInfo(places.own()).path()), mode_t(0700));
        QByteArray expected = machineBytes;
        expected.replace("\"Naam1\"=\"Computer\"", "\"Naam1\"=\"Thuis\"")
            .replace("\"Host\"=\"localhost\"", "\"Host\"=\"db.thuis.nl\"")
            .replace("\"User\"=\"kwisvinder-lezer\"", "\"User\"=\"anna\"")
            .replace("\"Password\"=\"geheim\"", "\"Password\"=\"nieuw\"");
        QCOMPARE(readBytes(places.own()), expected);
        // From now on the user's own answers.
        std::string host, user, password;
        ReadConfiguration("1", host, user, password);
        QCOMPARE(host, std::string("db.thuis.nl"));
    }

    // A hive the user got between the read and the write (another copy of
    // the program pressed OK) is written into; nothing in it is lost.
    void aHiveMadeMeanwhileIsKept()
    {
        writeBytes(places.machine(), hiveText("Computer", "kwisvinder-lezer"));
        std::unique_ptr<Registry> registry = openRegistry();
        QVERIFY(registry->openKey(ConfigKey));
        QCOMPARE(registry->readString("Naam1"), std::string("Computer"));
        writeBytes(places.own(), hiveText("Eigen", "anna"));
        registry->writeString("Configuratie", "1");
        registry.reset();
        QCOMPARE(readBytes(places.own()), hiveText("Eigen", "anna"));
    }

    // A write the machine's hive has no key for fails as the registry's
    // write does, and creates no file; so does one with no hive anywhere.
    void aWriteWithoutTheKeyCreatesNothing_data()
    {
        QTest::addColumn<QByteArray>("machineBytes");
        QTest::newRow("no key") << QByteArray("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Ander]\n");
        QTest::newRow("no machine hive") << QByteArray();
    }
    void aWriteWithoutTheKeyCreatesNothing()
    {
        QFETCH(QByteArray, machineBytes);
        if (!machineBytes.isEmpty())
            writeBytes(places.machine(), machineBytes);
        try {
            writeActiveConfiguration("1", "Thuis");
            QFAIL("the write went through");
        } catch (const RegistryError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Failed to set data for 'Configuratie'"));
        }
        QVERIFY(!QFile::exists(places.own()));
        QVERIFY(!QDir(places.path(QStringLiteral("home"))).exists());
        if (!machineBytes.isEmpty())
            QCOMPARE(readBytes(places.machine()), machineBytes);
    }

    // A damaged machine's hive is named, as a damaged own one is.
    void aDamagedMachineHiveIsNamed()
    {
        writeBytes(places.machine(), "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\n");
        try {
            readActiveConfiguration();
            QFAIL("read a damaged hive");
        } catch (const HiveFileError& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Registerbestand '%1' is onleesbaar (regel 3).").arg(places.machine()));
        }
        QVERIFY(!QFile::exists(places.own()));
    }
};

QTEST_GUILESS_MAIN(TestMachineRegistry)
#include "tst_machineregistry.moc"
