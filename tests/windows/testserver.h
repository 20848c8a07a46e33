// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace kvtest {

// The MariaDB server scripts/test-windows.sh runs for the Windows tests, on
// loopback TCP, with the word table, the extended search's tables and the
// program's account made by the setup tool. Known from the environment.
class TestServer {
public:
    TestServer();

    // False, with why() saying which variable is missing, outside the script.
    bool known() const { return !host.isEmpty() && !user.isEmpty() && !adminUser.isEmpty(); }
    QString why() const;

    // A query as the administrator: each row's columns joined by '|'.
    QStringList select(const QString& sql) const;
    // Starts the server's general log (as a table) afresh.
    void clearGeneralLog() const;
    // The statements the server received since, in order.
    QStringList generalLog() const;

    QString host; // KV_TEST_HOST
    QString user; // KV_TEST_USER, the program's account
    QString password; // KV_TEST_PASSWORD
    QString adminUser; // KV_TEST_ADMIN_USER
    QString adminPassword; // KV_TEST_ADMIN_PASSWORD
};

} // namespace kvtest
