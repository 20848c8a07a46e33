// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <errmsg.h>

#include "db/connection.h"
#include "tests/support/fakemysqlserver.h"
#include "tests/support/privateserver.h"
#include "tests/support/testcertificates.h"

namespace {

enum class Server { Tls, Plain, BrokenTls };
enum class Ca { None, Own, Foreign, Missing };

const QString Account = QStringLiteral("lid");
const QString Password = QStringLiteral("lid-geheim");

// The names the TLS server's certificate is for, unless a case says otherwise.
const QStringList OwnNames{QStringLiteral("127.0.0.1"), QStringLiteral("localhost")};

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
    PrivateServer plain{plainOptions()};

    static PrivateServer::Options plainOptions()
    {
        PrivateServer::Options options;
        options.arguments = {QStringLiteral("--skip-ssl")};
        return options;
    }

    // The TLS server's certificate from now on, for names.
    void certifyFor(const QStringList& names)
    {
        certificates.issue(QStringLiteral("server"), names);
        tls->exec(QStringLiteral("FLUSH SSL"));
    }

    kv::ConnectParams params(quint16 port) const
    {
        kv::ConnectParams p;
        p.host = "127.0.0.1";
        p.port = port;
        p.user = Account.toStdString();
        p.password = Password.toStdString();
        return p;
    }

private slots:
    void initTestCase()
    {
        PrivateServer::Options options;
        options.arguments = TestCertificates::serverArguments(certificates.issue(QStringLiteral("server"), OwnNames));
        tls = std::make_unique<PrivateServer>(options);
        tls->start();
        plain.start();
        for (PrivateServer* server : {tls.get(), &plain})
            server->createUser(Account, Password);
    }

    void init() { certifyFor(OwnNames); }

    void connectsAsConfigured_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<QStringList>("certifiedNames"); // empty: the own names
        QTest::addColumn<Ca>("ca");
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<unsigned>("error");

        const QStringList own;
        const QStringList other{QStringLiteral("elders.example")};
        // Nothing configured: TLS when offered, in clear otherwise, as before.
        QTest::newRow("offered") << Server::Tls << own << Ca::None << false << true << true << 0u;
        QTest::newRow("not offered") << Server::Plain << own << Ca::None << false << true << false << 0u;
        QTest::newRow("offered, fails") << Server::BrokenTls << own << Ca::None << false << true << false << 0u;
        QTest::newRow("offered, for another name") << Server::Tls << other << Ca::None << false << true << true << 0u;
        // Required.
        QTest::newRow("required") << Server::Tls << own << Ca::None << true << true << true << 0u;
        QTest::newRow("required, not offered")
            << Server::Plain << own << Ca::None << true << false << false << kv::Connection::TlsMissing;
        QTest::newRow("required, offered, fails")
            << Server::BrokenTls << own << Ca::None << true << false << false << unsigned(CR_SSL_CONNECTION_ERROR);
        // Checked against a CA, which requires TLS too.
        QTest::newRow("CA") << Server::Tls << own << Ca::Own << false << true << true << 0u;
        QTest::newRow("CA, not offered") << Server::Plain << own << Ca::Own << false << false << false
                                         << unsigned(CR_SSL_CONNECTION_ERROR);
        QTest::newRow("CA, for another name")
            << Server::Tls << other << Ca::Own << false << false << false << unsigned(CR_SSL_CONNECTION_ERROR);
        QTest::newRow("CA of another authority")
            << Server::Tls << own << Ca::Foreign << false << false << false << unsigned(CR_SSL_CONNECTION_ERROR);
        QTest::newRow("CA file missing") << Server::Tls << own << Ca::Missing << false << false << false
                                         << unsigned(CR_SSL_CONNECTION_ERROR);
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

        if (!certifiedNames.isEmpty())
            certifyFor(certifiedNames);
        FakeMySqlServer::Script script;
        script.offersTls = true;
        script.onStatement = [](const std::string&) { return FakeMySqlServer::Answer{}; };
        FakeMySqlServer broken(script);

        kv::ConnectParams p = params(server == Server::Tls         ? tls->port()
                                         : server == Server::Plain ? plain.port()
                                                                   : broken.port());
        switch (ca) {
        case Ca::None: break;
        case Ca::Own: p.tlsCa = QFile::encodeName(certificates.caFile()).toStdString(); break;
        case Ca::Foreign: p.tlsCa = QFile::encodeName(foreign.caFile()).toStdString(); break;
        case Ca::Missing: p.tlsCa = "/nonexistent/ca.pem"; break;
        }
        p.tlsRequired = required;

        kv::Connection connection;
        QCOMPARE(connection.connect(p), connects);
        QCOMPARE(connection.errorNumber(), error);
        QCOMPARE(connection.encrypted(), encrypted);
        if (server == Server::BrokenTls)
            QCOMPARE(broken.connections(), connects ? 2 : 1);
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
        kv::ConnectParams p = params(0);
        p.host = "localhost";
        p.socket = QFile::encodeName(tls->socketPath()).toStdString();
        p.tlsCa = QFile::encodeName(certificates.caFile()).toStdString();
        p.tlsRequired = true;
        kv::Connection connection;
        QVERIFY2(connection.connect(p), connection.errorText().c_str());
        QVERIFY(!connection.encrypted());
    }
};

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
