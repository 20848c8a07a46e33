// SPDX-License-Identifier: GPL-3.0-or-later
// The program's registry accessor on the Windows registry (under Wine, its
// real registry), row by row of what each operation must come to, checked
// through the Win32 calls themselves.
#include <QTest>

#include "db/configuration.h"
#include "platform/configurationplace.h"
#include "platform/winregistry.h"
#include "tests/windows/registrykeys.h"
#include "tests/windows/testmain.h"

using kv::RegistryError;
using kv::WinRegistry;
namespace reg = kvtest::reg;

namespace {

// Every test works under a key of its own below HKEY_LOCAL_MACHINE.
const QString Root = QStringLiteral("Software\\KwisvinderTest");
const QString Key = Root + QStringLiteral("\\mySQL");

std::string s(const QString& text)
{
    return text.toStdString();
}

QByteArray utf16(const QString& text, bool terminated = true)
{
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), int(text.size() * 2));
    if (terminated)
        bytes.append(2, '\0');
    return bytes;
}

// What a raised RegistryError says; empty when nothing was raised.
template <typename F> QString raised(F f)
{
    try {
        f();
    } catch (const RegistryError& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

} // namespace

class TestWinRegistry : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        reg::removeTree(Root);
        QVERIFY(reg::create(Key));
    }
    void cleanupTestCase() { reg::removeTree(Root); }

    // Opening: an existing key only, never created; a failure says nothing.
    void openKey_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opened");
        QTest::newRow("an existing key") << Key << true;
        QTest::newRow("the same in other case") << Key.toUpper() << true;
        QTest::newRow("a missing key") << Key + QStringLiteral("\\9") << false;
        QTest::newRow("a missing key above it") << QStringLiteral("Software\\KwisvinderTestNot\\mySQL") << false;
    }
    void openKey()
    {
        QFETCH(QString, path);
        QFETCH(bool, opened);
        WinRegistry registry;
        QCOMPARE(registry.openKey(s(path)), opened);
        // Never made by opening it.
        QCOMPARE(reg::exists(path), opened);
    }

    // A key the user may not even read fails to open, without a message.
    void openKeyRefused()
    {
        QVERIFY(reg::setString(Key, QStringLiteral("Host"), QStringLiteral("server")));
        QVERIFY(reg::setSecurity(Key, QStringLiteral("D:P")));
        WinRegistry registry;
        QVERIFY(!registry.openKey(s(Key)));
        QCOMPARE(registry.readString("Host"), std::string());
    }

    // Reading a value: its text cut at the first NUL, empty when missing; a
    // value of another type is an error naming it.
    void readString_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("a string") << int(REG_SZ) << utf16(QStringLiteral("db.example.nl")) << "db.example.nl"
                                  << "";
        QTest::newRow("an empty string") << int(REG_SZ) << utf16(QString()) << ""
                                         << "";
        QTest::newRow("no data at all") << int(REG_SZ) << QByteArray() << ""
                                        << "";
        QTest::newRow("cut at the first NUL")
            << int(REG_SZ) << utf16(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")) << "ab"
            << "";
        QTest::newRow("without a closing NUL") << int(REG_SZ) << utf16(QStringLiteral("abc"), false) << "abc"
                                               << "";
        QTest::newRow("letters beyond ASCII") << int(REG_SZ) << utf16(QStringLiteral("Crème brûlée één")) << "Crème brûlée één"
                                              << "";
        QTest::newRow("an expandable string, as stored")
            << int(REG_EXPAND_SZ) << utf16(QStringLiteral("%USERNAME%")) << "%USERNAME%"
            << "";
        QTest::newRow("a number") << int(REG_DWORD) << QByteArray("\x01\x00\x00\x00", 4) << ""
                                  << "Invalid data type for 'Host'";
        QTest::newRow("binary data") << int(REG_BINARY) << QByteArray("abc") << ""
                                     << "Invalid data type for 'Host'";
        QTest::newRow("a list of strings") << int(REG_MULTI_SZ) << utf16(QStringLiteral("a")) + utf16(QString()) << ""
                                           << "Invalid data type for 'Host'";
    }
    void readString()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QVERIFY(reg::setRaw(Key, QStringLiteral("Host"), DWORD(type), bytes));
        WinRegistry registry;
        QVERIFY(registry.openKey(s(Key)));
        std::string read;
        QCOMPARE(raised([&] { read = registry.readString("Host"); }), error);
        QCOMPARE(QString::fromStdString(read), text);
    }

    void readLongString()
    {
        const QString text(5000, QLatin1Char('x'));
        QVERIFY(reg::setString(Key, QStringLiteral("Host"), text));
        WinRegistry registry;
        QVERIFY(registry.openKey(s(Key)));
        QCOMPARE(QString::fromStdString(registry.readString("Host")), text);
    }

    void readMissing()
    {
        WinRegistry registry;
        QVERIFY(registry.openKey(s(Key)));
        QCOMPARE(registry.readString("Host"), std::string());
        // No key open after a failed open: every read is empty.
        QVERIFY(reg::setString(Key, QStringLiteral("Host"), QStringLiteral("server")));
        QVERIFY(!registry.openKey(s(Key + QStringLiteral("\\9"))));
        QCOMPARE(registry.readString("Host"), std::string());
    }

    // Writing: stored as REG_SZ, whatever the value was before; with no key
    // open, an error naming the value.
    void writeString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numberBefore");
        QTest::newRow("a host") << QStringLiteral("db.example.nl") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("letters beyond ASCII") << QStringLiteral("wachtwoord-één-ĳ") << false;
        QTest::newRow("over a number") << QStringLiteral("2") << true;
    }
    void writeString()
    {
        QFETCH(QString, text);
        QFETCH(bool, numberBefore);
        if (numberBefore)
            QVERIFY(reg::setRaw(Key, QStringLiteral("Host"), REG_DWORD, QByteArray("\x01\x00\x00\x00", 4)));
        {
            WinRegistry registry;
            QVERIFY(registry.openKey(s(Key)));
            QCOMPARE(raised([&] { registry.writeString("Host", s(text)); }), QString());
        }
        const auto stored = reg::get(Key, QStringLiteral("Host"));
        QVERIFY(stored);
        QCOMPARE(stored->type, DWORD(REG_SZ));
        QCOMPARE(stored->bytes, utf16(text));
    }

    void writeWithoutAKey()
    {
        WinRegistry registry;
        QCOMPARE(raised([&] { registry.writeString("Host", "server"); }), QStringLiteral("Failed to set data for 'Host'"));
        QVERIFY(!registry.openKey(s(Key + QStringLiteral("\\9"))));
        QCOMPARE(raised([&] { registry.writeString("User", "anna"); }), QStringLiteral("Failed to set data for 'User'"));
        QVERIFY(!reg::exists(Key + QStringLiteral("\\9")));
    }

    // A user who is no administrator may read the computer's settings but
    // not change them. Reading goes on as ever; a write is refused with the
    // registry's message and, in Dutch, what to ask the administrator.
    void readOnlyKey()
    {
        QVERIFY(reg::setString(Key, QStringLiteral("Host"), QStringLiteral("server")));
        QVERIFY(reg::setSecurity(Key, QStringLiteral("D:P(A;;KR;;;WD)")));
        // The key does refuse writing: asking full access to it fails, which
        // is why reading asks no more than reading.
        HKEY full = nullptr;
        QCOMPARE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Key.toStdWString().c_str(), 0, KEY_ALL_ACCESS, &full),
                 LSTATUS(ERROR_ACCESS_DENIED));

        WinRegistry registry;
        QVERIFY(registry.openKey(s(Key)));
        QCOMPARE(registry.readString("Host"), std::string("server"));
        const QString message = raised([&] { registry.writeString("Host", "elders"); });
        const QStringList lines = message.split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("Failed to set data for 'Host'"));
        QVERIFY2(lines.at(1).contains(QStringLiteral("Vraag de beheerder")), qPrintable(message));
        QVERIFY2(lines.at(1).contains(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters\\mySQL")),
                 qPrintable(message));
        // Still readable, and unchanged.
        QCOMPARE(registry.readString("Host"), std::string("server"));
        QCOMPARE(reg::get(Key, QStringLiteral("Host"))->text(), QStringLiteral("server"));
    }

    // Closing: the key is gone for this accessor; reads are empty, writes fail.
    void closeKey()
    {
        QVERIFY(reg::setString(Key, QStringLiteral("Host"), QStringLiteral("server")));
        WinRegistry registry;
        QVERIFY(registry.openKey(s(Key)));
        registry.writeString("User", "anna");
        registry.closeKey();
        QCOMPARE(registry.readString("Host"), std::string());
        QCOMPARE(raised([&] { registry.writeString("Host", "x"); }), QStringLiteral("Failed to set data for 'Host'"));
        QCOMPARE(reg::get(Key, QStringLiteral("Host"))->text(), QStringLiteral("server"));
    }

    // The program's own reads and writes find the configurations where the
    // installer puts them: HKEY_LOCAL_MACHINE, the key path, the value names.
    void programLayout()
    {
        const QString key = QStringLiteral("Software\\Morvek\\Kwisvinder\\Parameters\\mySQL");
        // Never over a real installation's configuration.
        if (reg::exists(key))
            QSKIP("this Windows has a Kwisvinder configuration of its own");
        QVERIFY(reg::setString(key, QStringLiteral("Configuratie"), QStringLiteral("2")));
        QVERIFY(reg::setString(key, QStringLiteral("Naam2"), QStringLiteral("Club")));
        QVERIFY(reg::setString(key + QStringLiteral("\\2"), QStringLiteral("Host"), QStringLiteral("club.example.nl")));
        QVERIFY(reg::setString(key + QStringLiteral("\\2"), QStringLiteral("User"), QStringLiteral("lid")));
        QVERIFY(reg::setString(key + QStringLiteral("\\2"), QStringLiteral("Password"), QStringLiteral("geheim")));

        QCOMPARE(kv::readActiveConfiguration(), std::string("2"));
        QCOMPARE(kv::readConfigurationName(2), std::string("Club"));
        std::string host, user, password;
        kv::ReadConfiguration("2", host, user, password);
        QCOMPARE(host, std::string("club.example.nl"));
        QCOMPARE(user, std::string("lid"));
        QCOMPARE(password, std::string("geheim"));

        kv::writeConfiguration("2", "andere.example.nl", "lid2", "nieuw");
        QCOMPARE(reg::get(key + QStringLiteral("\\2"), QStringLiteral("Host"))->text(), QStringLiteral("andere.example.nl"));
        QCOMPARE(reg::get(key + QStringLiteral("\\2"), QStringLiteral("Password"))->type, DWORD(REG_SZ));
        // A subkey the installer did not make is not made by the program.
        QCOMPARE(raised([] { kv::writeConfiguration("3", "h", "u", "p"); }), QStringLiteral("Failed to set data for 'Host'"));
        QVERIFY(!reg::exists(key + QStringLiteral("\\3")));
        QVERIFY(kv::registryFound());
        reg::removeTree(key);
        QVERIFY(!kv::registryFound());
    }
};

KV_WINDOWS_TEST_MAIN(TestWinRegistry, QCoreApplication)
#include "tst_winregistry.moc"
