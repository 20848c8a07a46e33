// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/windows/testserver.h"

#include <QProcessEnvironment>

#include "db/connection.h"

namespace kvtest {

TestServer::TestServer()
{
    // A variable that is not set reads as an empty string, which is what known() tests.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    host = env.value(QStringLiteral("KV_TEST_HOST"));
    user = env.value(QStringLiteral("KV_TEST_USER"));
    password = env.value(QStringLiteral("KV_TEST_PASSWORD"));
    adminUser = env.value(QStringLiteral("KV_TEST_ADMIN_USER"));
    adminPassword = env.value(QStringLiteral("KV_TEST_ADMIN_PASSWORD"));
}

QString TestServer::why() const
{
    return QStringLiteral("KV_TEST_HOST, KV_TEST_USER and KV_TEST_ADMIN_USER name the test server; "
                          "scripts/test-windows.sh sets them");
}

QStringList TestServer::select(const QString& sql) const
{
    // Each call makes a connection of its own as the administrator and holds nothing between
    // calls.
    kv::Connection connection;
    kv::ConnectParams params;
    params.host = host.toStdString();
    params.user = adminUser.toStdString();
    params.password = adminPassword.toStdString();
    params.tcp = true;
    params.maxPacket = 0;
    QStringList out;
    if (!connection.connect(params))
        return {QStringLiteral("(no connection: %1)").arg(QString::fromStdString(connection.errorText()))};
    const auto rows = connection.queryRows(sql.toStdString());
    if (!rows)
        return {QStringLiteral("(refused: %1)").arg(QString::fromStdString(connection.errorText()))};
    for (const kv::Row& row : *rows) {
        QStringList columns;
        for (const auto& c : row)
            columns << (c ? QString::fromStdString(*c) : QStringLiteral("NULL"));
        out << columns.join(u'|');
    }
    return out;
}

void TestServer::clearGeneralLog() const
{
    // The results are not checked; the log is switched off, emptied and switched back on in that
    // order.
    select(QStringLiteral("SET GLOBAL general_log = 0"));
    select(QStringLiteral("TRUNCATE TABLE mysql.general_log"));
    select(QStringLiteral("SET GLOBAL general_log = 1"));
}

QStringList TestServer::generalLog() const
{
    // Only statements of the Query kind are listed, in the order of their event times.
    return select(QStringLiteral("SELECT argument FROM mysql.general_log WHERE command_type = 'Query' ORDER BY event_time"));
}

} // namespace kvtest
