// SPDX-License-Identifier: GPL-3.0-or-later
// A hive file written by hand or exported on Windows, through the real
// options dialog and the real search on a private server: OK keeps what it
// did not change, byte for byte, and the stored settings still log in.
#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

#include "app/hoofdvenster.h"
#include "tests/support/mainwindowdriver.h"
#include "tests/support/programfixture.h"
#include "tests/support/widgettest.h"

using namespace kv;
using kvtest::child;

namespace {

// The password the server's account has, as the program holds text (UTF-8).
const QString Password = QStringLiteral("geh\u00e9im \u20ac");

// A hive as a person keeps it, with LF line ends, in UTF-8; {pw} is the
// password, {host} the host.
const QByteArray Hand = "Windows Registry Editor Version 5.00\n"
                        "\n"
                        "; Kwisvinder -- met de hand bijgehouden\n"
                        "[HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters\\mySQL]\n"
                        "\"Configuratie\"=\"1\"\n"
                        "\"Naam1\"=\"Thuis\"\n"
                        "\n"
                        "; de server op zolder\n"
                        "[HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters\\mySQL\\1]\n"
                        "\"Host\"=\"{host}\"\n"
                        "\"User\"=\"{user}\"\n"
                        "\"Password\"=\"{pw}\"\n";

// "windows-1252": CRLF, the password in Windows-1252 bytes, as a file
// converted from the original program holds it. "utf16": as regedit exports
// (UTF-16LE with a byte-order mark, CRLF).
QByteArray asFile(const QString& flavour, const QString& host, const QString& user)
{
    QByteArray text = Hand;
    text.replace("{host}", host.toUtf8());
    text.replace("{user}", user.toUtf8());
    text.replace("\n", "\r\n");
    if (flavour == QLatin1String("windows-1252"))
        return text.replace("{pw}", "geh\xe9im \x80");
    const QString s = QString::fromUtf8(text.replace("{pw}", Password.toUtf8()));
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

} // namespace

class TestHiveFile : public QObject {
    Q_OBJECT

    kvtest::ProgramFixture program{{.password = Password, .words = {QStringLiteral("op"), QStringLiteral("aa")}}};

private slots:
    void initTestCase()
    {
        program.start();
        program.prepare();
        // An account made by the original program: its password is the
        // Windows-1252 bytes of the same text, set here through its hash.
        const QByteArray oldBytes("geh\xe9im \x80");
        const QByteArray hash =
            QCryptographicHash::hash(QCryptographicHash::hash(oldBytes, QCryptographicHash::Sha1), QCryptographicHash::Sha1);
        program.server.exec(QStringLiteral("CREATE USER 'oudgediende'@'%' IDENTIFIED BY PASSWORD '*%1'")
                                .arg(QString::fromLatin1(hash.toHex().toUpper())));
        program.server.exec(QStringLiteral("GRANT SELECT ON kv.* TO 'oudgediende'@'%'"));
    }

    void okChangesOnlyTheHost_data()
    {
        QTest::addColumn<QString>("flavour");
        QTest::addColumn<QString>("user");
        QTest::newRow("windows-1252") << "windows-1252"
                                      << "puzzelaar";
        QTest::newRow("utf16") << "utf16"
                               << "puzzelaar";
        QTest::newRow("windows-1252, account of the old program") << "windows-1252"
                                                                  << "oudgediende";
    }
    // The dialog shows the stored password as the text it is; OK after
    // changing only the host rewrites only the host's line; the password
    // logs in, in this run and at the next start.
    void okChangesOnlyTheHost()
    {
        QFETCH(QString, flavour);
        QFETCH(QString, user);
        QFile file(program.hive());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(asFile(flavour, QStringLiteral("zolder.invalid"), user));
        file.close();
        program.messages.shown.clear();

        {
            kvtest::ProgramWindows w;
            ToptiesForm& o = w.options;
            w.main.Opties1Click();
            QVERIFY(o.isVisible());
            QCOMPARE(child<QLineEdit>(o, QStringLiteral("passwordEditBox"))->text(), Password);
            child<QLineEdit>(o, QStringLiteral("hostEditBox"))->setText(QStringLiteral("localhost"));
            QTest::mouseClick(child(o, QStringLiteral("okButton")), Qt::LeftButton);
            QVERIFY(!o.isVisible());
            QCOMPARE(program.hiveBytes(), asFile(flavour, QStringLiteral("localhost"), user));
            QCOMPARE(w.found(QStringLiteral("2")), (QStringList{QStringLiteral("AA"), QStringLiteral("OP")}));
        }
        // The next start reads the file again.
        kvtest::ProgramWindows w;
        QCOMPARE(w.found(QStringLiteral("2")), (QStringList{QStringLiteral("AA"), QStringLiteral("OP")}));
        QCOMPARE(program.messages.texts(), QStringList());
    }
};

QTEST_MAIN(TestHiveFile)
#include "tst_hivefile.moc"
