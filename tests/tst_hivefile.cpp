// SPDX-License-Identifier: GPL-3.0-or-later
// A hive file written by hand or exported on Windows, through the real
// options dialog and the real search on a private server: OK keeps what it
// did not change, byte for byte, and the stored settings still log in.
#include <QAbstractItemModel>
#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtTest>

#include "app/hoofdvenster.h"
#include "forms/kvopties.h"
#include "platform/messagebox.h"
#include "tests/support/privateserver.h"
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

    PrivateServer server;
    QTemporaryDir home;
    QString hive;
    QStringList shown;

    QByteArray fileBytes() const
    {
        QFile file(hive);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QStringList search(THoofdVenster& w)
    {
        child<QLineEdit>(w, QStringLiteral("AantalLetters"))->setText(QStringLiteral("2"));
        QTest::mouseClick(child(w, QStringLiteral("ZoekKnop")), Qt::LeftButton);
        QAbstractItemModel* model = child<QListView>(w, QStringLiteral("Gevonden"))->model();
        QStringList words;
        for (int row = 0; row < model->rowCount(); ++row)
            words << model->index(row, 0).data().toString();
        return words;
    }

private slots:
    void initTestCase()
    {
        server.start();
        server.createWordTable();
        server.insertWords({QStringLiteral("op"), QStringLiteral("aa")});
        server.createUser(QStringLiteral("puzzelaar"), Password);
        // An account made by the original program: its password is the
        // Windows-1252 bytes of the same text, set here through its hash.
        const QByteArray oldBytes("geh\xe9im \x80");
        const QByteArray hash = QCryptographicHash::hash(QCryptographicHash::hash(oldBytes, QCryptographicHash::Sha1),
                                                         QCryptographicHash::Sha1);
        server.exec(QStringLiteral("CREATE USER 'oudgediende'@'%' IDENTIFIED BY PASSWORD '*%1'")
                        .arg(QString::fromLatin1(hash.toHex().toUpper())));
        server.exec(QStringLiteral("GRANT SELECT ON kv.* TO 'oudgediende'@'%'"));
        hive = home.filePath(QStringLiteral("registry.reg"));
        qputenv("KWISVINDER_REGISTRY", QFile::encodeName(hive));
        MessageBox::setRecorder([this](MessageBox::Kind, const QString& text) { shown.append(text); });
    }

    void okChangesOnlyTheHost_data()
    {
        QTest::addColumn<QString>("flavour");
        QTest::addColumn<QString>("user");
        QTest::newRow("windows-1252") << "windows-1252" << "puzzelaar";
        QTest::newRow("utf16") << "utf16" << "puzzelaar";
        QTest::newRow("windows-1252, account of the old program") << "windows-1252" << "oudgediende";
    }
    // The dialog shows the stored password as the text it is; OK after
    // changing only the host rewrites only the host's line; the password
    // logs in, in this run and at the next start.
    void okChangesOnlyTheHost()
    {
        QFETCH(QString, flavour);
        QFETCH(QString, user);
        QFile file(hive);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(asFile(flavour, QStringLiteral("zolder.invalid"), user));
        file.close();
        shown.clear();

        {
            THoofdVenster w{QStringList()};
            ToptiesForm o{w.database(), w};
            w.setWindows(&o, nullptr, nullptr);
            w.show();
            w.Opties1Click();
            QVERIFY(o.isVisible());
            QCOMPARE(child<QLineEdit>(o, QStringLiteral("passwordEditBox"))->text(), Password);
            child<QLineEdit>(o, QStringLiteral("hostEditBox"))->setText(QStringLiteral("localhost"));
            QTest::mouseClick(child(o, QStringLiteral("okButton")), Qt::LeftButton);
            QVERIFY(!o.isVisible());
            QCOMPARE(fileBytes(), asFile(flavour, QStringLiteral("localhost"), user));
            QCOMPARE(search(w), (QStringList{QStringLiteral("AA"), QStringLiteral("OP")}));
        }
        // The next start reads the file again.
        THoofdVenster w{QStringList()};
        w.show();
        QCOMPARE(search(w), (QStringList{QStringLiteral("AA"), QStringLiteral("OP")}));
        QCOMPARE(shown, QStringList());
    }

    void cleanupTestCase() { MessageBox::setRecorder({}); }
};

QTEST_MAIN(TestHiveFile)
#include "tst_hivefile.moc"
