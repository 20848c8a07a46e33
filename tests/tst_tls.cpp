// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <errmsg.h>
#include <poll.h>

#include "db/asyncconnection.h"
#include "db/configuration.h"
#include "db/connection.h"
#include "tests/support/extendedsearchdriver.h"
#include "tests/support/fakemysqlserver.h"
#include "tests/support/mainwindowdriver.h"
#include "tests/support/privateserver.h"
#include "tests/support/setuptool.h"
#include "tests/support/testcertificates.h"
#include "tests/support/widgettest.h"

namespace {

// Connects the way the extended search's window does, without blocking,
// waiting here on the socket as its event loop would.
kv::Outcome connectWithoutWaiting(kv::AsyncConnection& async, const kv::ConnectParams& p)
{
    kv::Wait wait = async.connect(p);
    while (!wait.done()) {
        pollfd fd{async.socket(), static_cast<short>((wait.read ? POLLIN : 0) | (wait.write ? POLLOUT : 0)), 0};
        const int ready = ::poll(&fd, fd.fd < 0 ? 0 : 1, wait.timeoutMs < 0 ? 20000 : wait.timeoutMs);
        wait = async.resume(fd.revents & (POLLIN | POLLHUP | POLLERR), fd.revents & POLLOUT, ready == 0);
    }
    return async.outcome();
}

enum class Server { Tls, Plain, BrokenTls };
enum class Ca { None, Own, Foreign, Missing };

const QString Account = QStringLiteral("lid");
const QString Password = QStringLiteral("lid-geheim");
// The administrator, on any host: the setup tool at a desk.
const QString Admin = QStringLiteral("beheerder");
const QString AdminPassword = QStringLiteral("beheer-geheim");

// The names the TLS server's certificate is for, unless a case says otherwise.
const QStringList OwnNames{QStringLiteral("127.0.0.1"), QStringLiteral("localhost")};

// Both servers listen on one port, each on an address of its own, so a
// configuration names either by its host alone.
const QString TlsHost = QStringLiteral("127.0.0.1");
const QString PlainHost = QStringLiteral("127.0.0.2");
const quint16 Port = PrivateServer::freePort({TlsHost, PlainHost});

PrivateServer::Options serverOptions(const QString& address, const QStringList& arguments)
{
    PrivateServer::Options options;
    options.address = address;
    options.port = Port;
    options.arguments = arguments;
    return options;
}

// The first line of every refused connection.
const QString NotFound = QStringLiteral("Kan de mySQL server niet vinden!");

} // namespace

Q_DECLARE_METATYPE(Server)
Q_DECLARE_METATYPE(Ca)

// Connections over TCP to a server with a certificate made here, to one
// without TLS and to one that offers TLS it cannot speak.
class TestTls : public QObject {
    Q_OBJECT

    TestCertificates certificates;
    TestCertificates foreign; // another authority
    std::unique_ptr<PrivateServer> tls;
    PrivateServer plain{serverOptions(PlainHost, {QStringLiteral("--skip-ssl")})};
    QTemporaryDir home;
    kvtest::MessageRecorder messages;

    QString hive() const { return home.filePath(QStringLiteral("registry.reg")); }
    // The computer's folder of configurations (XDG_CONFIG_DIRS) and its hive.
    QString computer() const { return home.filePath(QStringLiteral("xdg")); }
    QString computerHive() const { return computer() + QStringLiteral("/kwisvinder/registry.reg"); }

    // The computer's rule in its hive: TLS for every server but this
    // computer, checked by ca when given.
    void writeComputerRule(const QString& ca) const
    {
        QDir().mkpath(QFileInfo(computerHive()).path());
        QFile file(computerHive());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        QByteArray text = "Windows Registry Editor Version 5.00\n\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Morvek\\Kwisvinder\\Parameters\\mySQL]\n"
                          "\"TLSVerplicht\"=\"1\"\n";
        if (!ca.isEmpty())
            text += "\"CABestand\"=\"" + ca.toUtf8() + "\"\n";
        file.write(text);
    }

    QString writeSecret(const QString& name, const QString& secret) const
    {
        QFile file(home.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        file.write(secret.toUtf8() + '\n');
        return file.fileName();
    }

    // The TLS server's certificate from now on, for names.
    void certifyFor(const QStringList& names)
    {
        certificates.issue(QStringLiteral("server"), names);
        tls->exec(QStringLiteral("FLUSH SSL"));
    }

    kv::ConnectParams params(const QString& host, quint16 port) const
    {
        kv::ConnectParams p;
        p.host = host.toStdString();
        p.port = port;
        p.user = Account.toStdString();
        p.password = Password.toStdString();
        return p;
    }

private slots:
    void initTestCase()
    {
        tls = std::make_unique<PrivateServer>(
            serverOptions(TlsHost, TestCertificates::serverArguments(certificates.issue(QStringLiteral("server"), OwnNames))));
        tls->start();
        plain.start();
        for (PrivateServer* server : {tls.get(), &plain}) {
            server->createUser(Account, Password);
            server->createWordTable();
            server->exec(QStringLiteral("CREATE USER %1@'%' IDENTIFIED BY '%2'").arg(Admin, AdminPassword));
            server->exec(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO %1@'%' WITH GRANT OPTION").arg(Admin));
        }
        tls->insertWords({QStringLiteral("kaas")});
        plain.insertWords({QStringLiteral("kous")});
        // The server refuses this account anything but TLS: what the
        // program's searches below show of it is the server's word.
        tls->exec(QStringLiteral("ALTER USER %1@'%' REQUIRE SSL").arg(Account));
        tls->exec(QStringLiteral("ALTER USER %1@'%' REQUIRE SSL").arg(Admin));
        qputenv("KWISVINDER_REGISTRY", QFile::encodeName(hive()));
        // The computer's trusted certificates, as OpenSSL finds them: the
        // test's CA, as an administrator would add a club's CA to them.
        qputenv("SSL_CERT_FILE", QFile::encodeName(certificates.caFile()));
        qputenv("SSL_CERT_DIR", QFile::encodeName(home.filePath(QStringLiteral("geen-certificaten"))));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(computer()));
    }

    void init()
    {
        certifyFor(OwnNames);
        messages.shown.clear();
        qputenv("SSL_CERT_FILE", QFile::encodeName(certificates.caFile()));
        QFile::remove(computerHive());
    }

    void connectsAsConfigured_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<QStringList>("certifiedNames"); // empty: the own names
        QTest::addColumn<Ca>("ca");
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<unsigned>("error");
        QTest::addColumn<bool>("systemTrusts"); // the test's CA among the computer's trusted certificates

        const QStringList own;
        const QStringList other{QStringLiteral("elders.example")};
        const unsigned failed = CR_SSL_CONNECTION_ERROR;
        // Nothing configured: TLS when offered, in clear otherwise, as before.
        QTest::newRow("offered") << Server::Tls << own << Ca::None << false << true << true << 0u << true;
        QTest::newRow("not offered") << Server::Plain << own << Ca::None << false << true << false << 0u << true;
        QTest::newRow("offered, fails") << Server::BrokenTls << own << Ca::None << false << true << false << 0u << true;
        QTest::newRow("offered, for another name") << Server::Tls << other << Ca::None << false << true << true << 0u << true;
        // Required: checked against the computer's trusted certificates, and the name always.
        QTest::newRow("required") << Server::Tls << own << Ca::None << true << true << true << 0u << true;
        QTest::newRow("required, not trusted") << Server::Tls << own << Ca::None << true << false << false << failed << false;
        QTest::newRow("required, for another name")
            << Server::Tls << other << Ca::None << true << false << false << failed << true;
        QTest::newRow("required, not offered") << Server::Plain << own << Ca::None << true << false << false << failed << true;
        QTest::newRow("required, offered, fails")
            << Server::BrokenTls << own << Ca::None << true << false << false << failed << true;
        // Checked against a CA, which requires TLS too.
        QTest::newRow("CA") << Server::Tls << own << Ca::Own << false << true << true << 0u << true;
        QTest::newRow("CA, not offered") << Server::Plain << own << Ca::Own << false << false << false
                                         << unsigned(CR_SSL_CONNECTION_ERROR) << true;
        QTest::newRow("CA, for another name")
            << Server::Tls << other << Ca::Own << false << false << false << unsigned(CR_SSL_CONNECTION_ERROR) << true;
        QTest::newRow("CA of another authority")
            << Server::Tls << own << Ca::Foreign << false << false << false << unsigned(CR_SSL_CONNECTION_ERROR) << true;
        QTest::newRow("CA file missing") << Server::Tls << own << Ca::Missing << false << false << false
                                         << unsigned(CR_SSL_CONNECTION_ERROR) << true;
        // Never in clear once TLS failed, where the configuration asks for it.
        QTest::newRow("CA, offered, fails") << Server::BrokenTls << own << Ca::Own << false << false << false
                                            << unsigned(CR_SSL_CONNECTION_ERROR) << true;
        QTest::newRow("CA and required, offered, fails")
            << Server::BrokenTls << own << Ca::Own << true << false << false << unsigned(CR_SSL_CONNECTION_ERROR) << true;
    }
    void connectsAsConfigured()
    {
        QFETCH(Server, server);
        QFETCH(QStringList, certifiedNames);
        QFETCH(Ca, ca);
        QFETCH(bool, required);
        QFETCH(bool, connects);
        QFETCH(bool, encrypted);
        QFETCH(unsigned, error);
        QFETCH(bool, systemTrusts);

        if (!certifiedNames.isEmpty())
            certifyFor(certifiedNames);
        if (!systemTrusts)
            qunsetenv("SSL_CERT_FILE");
        FakeMySqlServer::Script script;
        script.offersTls = true;
        script.onStatement = [](const std::string&) { return FakeMySqlServer::Answer{}; };
        FakeMySqlServer broken(script);

        kv::ConnectParams p = server == Server::Tls ? params(TlsHost, Port)
            : server == Server::Plain               ? params(PlainHost, Port)
                                                    : params(QStringLiteral("127.0.0.1"), broken.port());
        switch (ca) {
        case Ca::None: break;
        case Ca::Own: p.tlsCa = QFile::encodeName(certificates.caFile()).toStdString(); break;
        case Ca::Foreign: p.tlsCa = QFile::encodeName(foreign.caFile()).toStdString(); break;
        case Ca::Missing: p.tlsCa = "/nonexistent/ca.pem"; break;
        }
        p.tlsRequired = required;

        {
            // The window's own connection keeps the same rule.
            kv::AsyncConnection async;
            const kv::Outcome outcome = connectWithoutWaiting(async, p);
            QCOMPARE(async.isOpen(), connects);
            QCOMPARE(outcome.errorNumber, error);
        }
        const int asyncConnections = broken.connections();

        kv::Connection connection;
        QCOMPARE(connection.connect(p), connects);
        QCOMPARE(connection.errorNumber(), error);
        QCOMPARE(connection.encrypted(), encrypted);
        if (server == Server::BrokenTls)
            QCOMPARE(broken.connections() - asyncConnections, connects ? 2 : 1);
        if (!connects || server == Server::BrokenTls)
            return;
        // What the server says of the same session.
        const std::optional<kv::Rows> cipher = connection.queryRows("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
        QVERIFY(cipher && cipher->size() == 1);
        QCOMPARE(!cipher->front().at(1).value_or("").empty(), encrypted);
    }

    // The local socket needs no TLS, whatever is asked.
    void socketNeedsNone()
    {
        kv::ConnectParams p = params(QStringLiteral("localhost"), 0);
        p.socket = QFile::encodeName(plain.socketPath()).toStdString();
        p.tlsCa = QFile::encodeName(certificates.caFile()).toStdString();
        p.tlsRequired = true;
        kv::Connection connection;
        QVERIFY2(connection.connect(p), connection.errorText().c_str());
        QVERIFY(!connection.encrypted());
    }

    // The main window's search with a configuration's TLS values: what it
    // finds, or the message that says why the server was refused.
    void searchWithConfiguration_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("certifiedNames"); // empty: the own names
        QTest::addColumn<QString>("caFile"); // "own": the test CA's
        QTest::addColumn<QString>("required");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("message");

        const QStringList own;
        const QStringList kaas{QStringLiteral("KAAS")};
        const QStringList kous{QStringLiteral("KOUS")};
        const QString missing = QStringLiteral("De server biedt geen versleutelde verbinding (TLS) aan, en die is hier vereist.");
        QTest::newRow("offered") << TlsHost << own << QString() << QString() << kaas << QString();
        QTest::newRow("not offered") << PlainHost << own << QString() << QString() << kous << QString();
        QTest::newRow("switched off") << PlainHost << own << QString() << QStringLiteral("0") << kous << QString();
        QTest::newRow("required") << TlsHost << own << QString() << QStringLiteral("1") << kaas << QString();
        QTest::newRow("required, for another name")
            << TlsHost << QStringList{QStringLiteral("elders.example")} << QString() << QStringLiteral("1") << QStringList()
            << NotFound + QStringLiteral("\nHet certificaat van de server is niet voor '127.0.0.1' uitgegeven.");
        QTest::newRow("required, not offered")
            << PlainHost << own << QString() << QStringLiteral("1") << QStringList() << NotFound + QLatin1Char('\n') + missing;
        QTest::newRow("required in words, not offered")
            << PlainHost << own << QString() << QStringLiteral("ja") << QStringList() << NotFound + QLatin1Char('\n') + missing;
        QTest::newRow("CA") << TlsHost << own << QStringLiteral("own") << QString() << kaas << QString();
        QTest::newRow("CA, not offered") << PlainHost << own << QStringLiteral("own") << QString() << QStringList()
                                         << NotFound + QLatin1Char('\n') + missing;
        QTest::newRow("CA, for another name")
            << TlsHost << QStringList{QStringLiteral("elders.example")} << QStringLiteral("own") << QString() << QStringList()
            << NotFound + QStringLiteral("\nHet certificaat van de server is niet voor '127.0.0.1' uitgegeven.");
        QTest::newRow("CA file missing") << TlsHost << own << QStringLiteral("/nonexistent/ca.pem") << QString() << QStringList()
                                         << NotFound +
                QStringLiteral("\nHet CA-bestand '/nonexistent/ca.pem' kan niet worden gelezen (No such file or directory).");
    }
    void searchWithConfiguration()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, certifiedNames);
        QFETCH(QString, caFile);
        QFETCH(QString, required);
        QFETCH(QStringList, listed);
        QFETCH(QString, message);

        if (!certifiedNames.isEmpty())
            certifyFor(certifiedNames);
        PrivateServer::StoredConfiguration c{QStringLiteral("1"), QStringLiteral("Club"), host, Account, Password};
        if (!caFile.isEmpty())
            c.more << std::pair{QStringLiteral("CABestand"), caFile == QLatin1String("own") ? certificates.caFile() : caFile};
        if (!required.isEmpty())
            c.more << std::pair{QStringLiteral("TLSVerplicht"), required};
        PrivateServer::writeConfigurationHive(hive(), QStringLiteral("1"), {c});

        kvtest::ProgramWindows w;
        QCOMPARE(w.found(QStringLiteral("4"), {QStringLiteral("K")}), listed);
        QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // Required TLS sends nothing of the login before TLS is up: a server
    // that offers none (or a man in the middle who strips it) gets no more
    // than the request to start TLS, never the user's name nor the answer
    // to its challenge. Both connections, and the main window's search.
    void nothingOfTheLoginBeforeTls_data()
    {
        QTest::addColumn<bool>("offered"); // offered, and the handshake fails
        QTest::addColumn<Ca>("ca");
        QTest::addColumn<QString>("required");

        QTest::newRow("required, not offered") << false << Ca::None << QStringLiteral("1");
        QTest::newRow("CA, not offered") << false << Ca::Own << QString();
        QTest::newRow("required, offered, fails") << true << Ca::None << QStringLiteral("1");
    }
    void nothingOfTheLoginBeforeTls()
    {
        QFETCH(bool, offered);
        QFETCH(Ca, ca);
        QFETCH(QString, required);

        FakeMySqlServer::Script script;
        script.offersTls = offered;
        FakeMySqlServer fake(script);
        const std::string user = "ledenlogin";
        kv::ConnectParams p = params(QStringLiteral("127.0.0.1"), fake.port());
        p.user = user;
        p.tlsCa = ca == Ca::Own ? QFile::encodeName(certificates.caFile()).toStdString() : std::string();
        p.tlsRequired = !required.isEmpty();
        {
            kv::AsyncConnection async;
            QVERIFY(!connectWithoutWaiting(async, p).ok());
        }
        kv::Connection connection;
        QVERIFY(!connection.connect(p));

        PrivateServer::StoredConfiguration c{QStringLiteral("1"), QStringLiteral("Club"), QStringLiteral("127.0.0.1"),
                                             QString::fromStdString(user), Password};
        c.more << std::pair{QStringLiteral("Poort"), QString::number(fake.port())};
        if (ca == Ca::Own)
            c.more << std::pair{QStringLiteral("CABestand"), certificates.caFile()};
        if (!required.isEmpty())
            c.more << std::pair{QStringLiteral("TLSVerplicht"), required};
        PrivateServer::writeConfigurationHive(hive(), QStringLiteral("1"), {c});
        kvtest::ProgramWindows w;
        QCOMPARE(w.found(QStringLiteral("4"), {QStringLiteral("K")}), QStringList());
        QCOMPARE(messages.shown.size(), 1);

        const std::string sent = fake.received();
        QVERIFY2(sent.find(user) == std::string::npos, "the user's name went out before TLS");
        // At most the request to start TLS (a 32-byte packet), and what follows it inside TLS.
        QCOMPARE(fake.connections(), 3);
        if (!offered)
            QCOMPARE(sent.size(), std::size_t(0));
    }

    // The computer's rule holds for every configuration but this computer's
    // own server: stored ones without a TLS value, and one typed in Opties.
    void computerRuleHoldsForEveryConfiguration()
    {
        writeComputerRule(certificates.caFile());
        PrivateServer::StoredConfiguration plainOne{QStringLiteral("1"), QStringLiteral("Oud"), PlainHost, Account, Password};
        PrivateServer::StoredConfiguration tlsOne{QStringLiteral("2"), QStringLiteral("Club"), TlsHost, Account, Password};
        PrivateServer::StoredConfiguration local{QStringLiteral("3"), QStringLiteral("Hier"), QStringLiteral("localhost"),
                                                 Account, Password};
        PrivateServer::writeConfigurationHive(hive(), QStringLiteral("1"), {plainOne, tlsOne, local});
        const QString missing = NotFound +
            QStringLiteral("\nDe server biedt geen versleutelde verbinding (TLS) aan, en die is "
                           "hier vereist.");

        kvtest::ProgramWindows w;
        QCOMPARE(w.found(QStringLiteral("4"), {QStringLiteral("K")}), QStringList());
        QCOMPARE(messages.texts(), QStringList{missing});
        messages.shown.clear();

        // Checked by the rule's CA: under another name the server is refused.
        certifyFor({QStringLiteral("elders.example")});
        kvtest::ProgramWindows second;
        QVERIFY(second.chooseConfiguration(2));
        QCOMPARE(second.found(QStringLiteral("4"), {QStringLiteral("K")}), QStringList());
        QCOMPARE(messages.texts(),
                 QStringList{NotFound + QStringLiteral("\nHet certificaat van de server is niet voor '127.0.0.1' uitgegeven.")});
        messages.shown.clear();
        certifyFor(OwnNames);
        kvtest::ProgramWindows third;
        QVERIFY(third.chooseConfiguration(2));
        QCOMPARE(third.found(QStringLiteral("4"), {QStringLiteral("K")}), QStringList{QStringLiteral("KAAS")});

        // Typed in Opties over a configuration: the rule holds as well.
        kvtest::ProgramWindows typed;
        typed.main.Opties1Click();
        QVERIFY(kvtest::activate(&typed.options));
        kvtest::child<QLineEdit>(typed.options, QStringLiteral("hostEditBox"))->setText(PlainHost);
        QTest::mouseClick(kvtest::child<QPushButton>(typed.options, QStringLiteral("okButton")), Qt::LeftButton);
        QVERIFY(!typed.options.isVisible());
        QCOMPARE(typed.found(QStringLiteral("4"), {QStringLiteral("K")}), QStringList());
        QCOMPARE(messages.texts(), QStringList{missing});
        messages.shown.clear();

        // This computer's own server needs none.
        kvtest::ProgramWindows here;
        QVERIFY(here.chooseConfiguration(3));
        QCOMPARE(here.found(QStringLiteral("4"), {QStringLiteral("K")}), QStringList{QStringLiteral("KOUS")});
        QCOMPARE(messages.texts(), QStringList());
    }

    // A configuration's port: the server on it is found, also as
    // "localhost" (over TCP then, not the socket); one that is no port is
    // said, and nothing is sent.
    void aConfigurationsPort_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("message");
        // "localhost" alone is the plain server's socket.
        QTest::newRow("localhost, on the TLS server's")
            << QStringLiteral("localhost") << QString::number(Port) << QStringList{QStringLiteral("KAAS")} << QString();
        QTest::newRow("nowhere") << TlsHost << QStringLiteral("9") << QStringList() << NotFound;
        QTest::newRow("no port") << TlsHost << QStringLiteral("33o6") << QStringList()
                                 << NotFound +
                QStringLiteral("\nDe poort '33o6' van deze configuratie is geen poortnummer (1 tot "
                               "65535); verbeter die in het registerbestand.");
    }
    void aConfigurationsPort()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QStringList, listed);
        QFETCH(QString, message);
        PrivateServer::StoredConfiguration c{QStringLiteral("1"), QStringLiteral("Club"), host, Account, Password};
        c.more << std::pair{QStringLiteral("Poort"), port};
        PrivateServer::writeConfigurationHive(hive(), QStringLiteral("1"), {c});
        kvtest::ProgramWindows w;
        QCOMPARE(w.found(QStringLiteral("4"), {QStringLiteral("K")}), listed);
        if (message == NotFound)
            QVERIFY(messages.texts().size() == 1 && messages.texts().first().startsWith(NotFound));
        else
            QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // A configuration edited in Opties keeps its TLS values: the CA file
    // still checks the server after a new user name is stored.
    void optionsKeepTheTlsValues()
    {
        PrivateServer::StoredConfiguration c{QStringLiteral("1"), QStringLiteral("Club"), TlsHost, QStringLiteral("iemand"),
                                             Password};
        c.more << std::pair{QStringLiteral("CABestand"), certificates.caFile()}
               << std::pair{QStringLiteral("TLSVerplicht"), QStringLiteral("1")};
        PrivateServer::writeConfigurationHive(hive(), QStringLiteral("1"), {c});
        certifyFor({QStringLiteral("elders.example")});

        kvtest::ProgramWindows w;
        w.main.Opties1Click();
        QVERIFY(kvtest::activate(&w.options));
        kvtest::child<QLineEdit>(w.options, QStringLiteral("userEditBox"))->setText(Account);
        QTest::mouseClick(kvtest::child<QPushButton>(w.options, QStringLiteral("okButton")), Qt::LeftButton);
        QVERIFY(!w.options.isVisible());
        QCOMPARE(w.found(QStringLiteral("4"), {QStringLiteral("K")}), QStringList());
        QCOMPARE(messages.texts(),
                 QStringList{NotFound + QStringLiteral("\nHet certificaat van de server is niet voor '127.0.0.1' uitgegeven.")});
        const kv::ServerSettings stored = kv::readServerSettings("1");
        QCOMPARE(QString::fromStdString(stored.caFile), certificates.caFile());
        QVERIFY(stored.tlsRequired);
    }

    // A server that takes the request for TLS and never answers its
    // handshake: "Uitgebreid zoeken" goes on taking keys while it waits.
    void aSilentHandshakeLeavesTheWindowFree()
    {
        FakeMySqlServer::Script script;
        script.offersTls = true;
        script.tlsNeverAnswers = true;
        FakeMySqlServer fake(script);
        kvtest::ExtendedSearchWindow w;
        w.database.setLogin({"127.0.0.1", Account.toStdString(), Password.toStdString()});
        kv::ConnectParams p;
        p.port = fake.port();
        w.database.setConnectParams(p);

        // The event loop's turns while the server sits on the handshake:
        // none at all when the window waits inside the client library.
        int turnsWhileWaiting = 0;
        QTimer turn;
        connect(&turn, &QTimer::timeout, [&] { turnsWhileWaiting += fake.waitingForTls() > 0 ? 1 : 0; });
        turn.start(50);
        const QString before = w.result()->text();
        QTest::keyClicks(w.pattern(), QStringLiteral("K?A??"));
        QTRY_VERIFY(turnsWhileWaiting >= 5);
        // Still under way: the search ends only by its deadline, 20 s on.
        QVERIFY(fake.waitingForTls() > 0);
        QCOMPARE(w.result()->text(), before);
    }

    // Another configuration picked in Opties brings its own TLS values, not
    // those of the configuration left.
    void optionsBringTheChosenConfigurationsTls_data()
    {
        QTest::addColumn<QString>("firstHost");
        QTest::addColumn<QString>("firstRequired");
        QTest::addColumn<QString>("secondRequired");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("message");

        // Where nothing listens: the first search finds no server.
        const QString nowhere = QStringLiteral("127.0.0.3");
        QTest::newRow("required left behind")
            << PlainHost << QStringLiteral("1") << QString() << QStringList{QStringLiteral("KOUS")} << QString();
        QTest::newRow("required taken up") << nowhere << QString() << QStringLiteral("1") << QStringList()
                                           << NotFound +
                QStringLiteral("\nDe server biedt geen versleutelde verbinding (TLS) aan, en die is hier vereist.");
    }
    void optionsBringTheChosenConfigurationsTls()
    {
        QFETCH(QString, firstHost);
        QFETCH(QString, firstRequired);
        QFETCH(QString, secondRequired);
        QFETCH(QStringList, listed);
        QFETCH(QString, message);

        PrivateServer::StoredConfiguration first{QStringLiteral("1"), QStringLiteral("Eerste"), firstHost, Account, Password};
        PrivateServer::StoredConfiguration second{QStringLiteral("2"), QStringLiteral("Tweede"), PlainHost, Account, Password};
        if (!firstRequired.isEmpty())
            first.more << std::pair{QStringLiteral("TLSVerplicht"), firstRequired};
        if (!secondRequired.isEmpty())
            second.more << std::pair{QStringLiteral("TLSVerplicht"), secondRequired};
        PrivateServer::writeConfigurationHive(hive(), QStringLiteral("1"), {first, second});

        kvtest::ProgramWindows w;
        QCOMPARE(w.found(QStringLiteral("4"), {QStringLiteral("K")}), QStringList());
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown[0].text.startsWith(NotFound), qPrintable(messages.shown[0].text));
        messages.shown.clear();

        QVERIFY(w.chooseConfiguration(2));
        QCOMPARE(w.found(QStringLiteral("4"), {QStringLiteral("K")}), listed);
        QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // The setup tool's administrator at a desk: the same TLS as the program.
    void setupToolAsRemoteAdministrator_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("certifiedNames"); // empty: the own names
        QTest::addColumn<QStringList>("tlsOptions"); // {ca} stands for the test CA
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error"); // part of what it says on failure

        const QStringList own;
        const QStringList ca{QStringLiteral("--admin-ca"), QStringLiteral("{ca}")};
        const QStringList required{QStringLiteral("--admin-require-tls")};
        QTest::newRow("offered") << TlsHost << own << QStringList() << 0 << QString();
        QTest::newRow("not offered") << PlainHost << own << QStringList() << 0 << QString();
        QTest::newRow("CA") << TlsHost << own << ca << 0 << QString();
        QTest::newRow("CA, for another name")
            << TlsHost << QStringList{QStringLiteral("elders.example")} << ca << 1
            << QStringLiteral("Het certificaat van de server is niet voor '127.0.0.1' uitgegeven.\nControleer --admin-host, "
                              "--admin-ca en --admin-require-tls.");
        QTest::newRow("required, not offered")
            << PlainHost << own << required << 1
            << QStringLiteral("mislukt: De server biedt geen versleutelde verbinding (TLS) aan, en die is hier vereist.\n"
                              "Controleer --admin-host");
        QTest::newRow("CA over the socket") << QString() << own << ca << 2 << QStringLiteral("gelden alleen bij --admin-host");
    }
    void setupToolAsRemoteAdministrator()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, certifiedNames);
        QFETCH(QStringList, tlsOptions);
        QFETCH(int, exitCode);
        QFETCH(QString, error);

        if (!certifiedNames.isEmpty())
            certifyFor(certifiedNames);
        tlsOptions.replaceInStrings(QStringLiteral("{ca}"), certificates.caFile());
        QStringList arguments{QStringLiteral("database"),
                              QStringLiteral("--user"),
                              QStringLiteral("clublid"),
                              QStringLiteral("--password-file"),
                              writeSecret(QStringLiteral("lid.txt"), QStringLiteral("clubgeheim")),
                              QStringLiteral("--account-host"),
                              QStringLiteral("%"),
                              QStringLiteral("--admin-user"),
                              Admin,
                              QStringLiteral("--admin-password-file"),
                              writeSecret(QStringLiteral("beheer.txt"), AdminPassword)};
        if (!host.isEmpty())
            arguments << QStringLiteral("--admin-host") << host << QStringLiteral("--admin-port") << QString::number(Port);
        const kvtest::ToolRun run = kvtest::runTool(arguments + tlsOptions);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        if (exitCode != 0)
            return;
        // The account it made logs in from elsewhere.
        kv::Connection member;
        kv::ConnectParams p = params(host, Port);
        p.user = "clublid";
        p.password = "clubgeheim";
        QVERIFY2(member.connect(p), member.errorText().c_str());
    }

    // What the setup tool stores is what the program then checks the
    // server by; a relative CA path is stored whole.
    void registryStoresTheTlsValues()
    {
        QFile::remove(hive());
        const QString copy = home.filePath(QStringLiteral("club-ca.pem"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(certificates.caFile(), copy));
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(home.path()));
        const kvtest::ToolRun run =
            kvtest::runTool({QStringLiteral("registry"), QStringLiteral("--host"), TlsHost, QStringLiteral("--port"),
                             QString::number(Port), QStringLiteral("--user"), Account, QStringLiteral("--password-file"),
                             writeSecret(QStringLiteral("lid.txt"), Password), QStringLiteral("--ca"),
                             QStringLiteral("club-ca.pem"), QStringLiteral("--require-tls"), QStringLiteral("--hive"), hive()});
        QVERIFY(QDir::setCurrent(saved));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const kv::ServerSettings stored = kv::readServerSettings("1");
        QCOMPARE(QString::fromStdString(stored.caFile), copy);
        QVERIFY(stored.tlsRequired);
        QCOMPARE(QString::fromStdString(stored.port), QString::number(Port));

        kvtest::ProgramWindows w;
        QCOMPARE(w.found(QStringLiteral("4"), {QStringLiteral("K")}), QStringList{QStringLiteral("KAAS")});
        QVERIFY(messages.shown.isEmpty());
        // Checked indeed: under another name the same configuration is refused.
        certifyFor({QStringLiteral("elders.example")});
        kvtest::ProgramWindows again;
        QCOMPARE(again.found(QStringLiteral("4"), {QStringLiteral("K")}), QStringList());
        QCOMPARE(messages.shown.size(), 1);
    }

    void registryRefusesAnUnreadableCa()
    {
        QFile::remove(hive());
        const kvtest::ToolRun run = kvtest::runTool(
            {QStringLiteral("registry"), QStringLiteral("--host"), TlsHost, QStringLiteral("--user"), Account,
             QStringLiteral("--password-file"), writeSecret(QStringLiteral("lid.txt"), Password), QStringLiteral("--ca"),
             home.filePath(QStringLiteral("geen-ca.pem")), QStringLiteral("--hive"), hive()});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("geen-ca.pem' (--ca) kan niet worden gelezen")), qPrintable(run.err));
        QVERIFY(!QFile::exists(hive()));
    }
};

QTEST_MAIN(TestTls)
#include "tst_tls.moc"
