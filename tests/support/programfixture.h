// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "tests/support/privateserver.h"
#include "tests/support/widgettest.h"

namespace kvtest {

// What a test of the program against real parts needs around it: a private
// server with the word table and the program's account, a hive file of its
// own that the program finds through KWISVINDER_REGISTRY, and its message
// boxes recorded. Kept as a member of the test object: start() in
// initTestCase, prepare() in init.
class ProgramFixture {
public:
    struct Options {
        QString password = QStringLiteral("geheim"); // the account's
        QStringList words; // the word table's after every prepare()
    };

    // The program's account on the server, on any host.
    static inline const QString Account = QStringLiteral("puzzelaar");
    // What stored() gives for a value the hive does not hold.
    static inline const QString Missing = QStringLiteral("(missing)");

    ProgramFixture();
    explicit ProgramFixture(Options options);
    ProgramFixture(const ProgramFixture&) = delete;
    ProgramFixture& operator=(const ProgramFixture&) = delete;

    // Starts the server, creates the word table and the account and names
    // the hive to the program. Call it before anything in the process makes a
    // connection (see PrivateServer).
    void start();
    // The server running again (a test may have stopped or killed it), a new
    // word table holding the words, the general log and the boxes forgotten.
    void prepare();

    // Configuration <number>, named "Hier", for the account on localhost;
    // an empty password stands for the account's.
    PrivateServer::StoredConfiguration localConfiguration(const QString& number = QStringLiteral("1"),
                                                          const QString& password = QString()) const;
    // Writes the hive afresh (also over one a test left read-only).
    void writeHive(const QString& active, const QList<PrivateServer::StoredConfiguration>& configurations) const;
    // Configuration 1, active, for the account.
    void writeHive() const;
    QByteArray hiveBytes() const;
    // A string value of the hive as it is on disk now, or Missing.
    QString stored(const QString& key, const QString& name) const;
    // The same under the key of the stored configurations.
    QString stored(const QString& name) const;
    // The key of configuration n.
    static QString subkey(int n);

    // The statements the server received since prepare() that start with
    // kind ("SELECT", "INSERT"); all of them for an empty kind.
    QStringList statements(const QString& kind = QString()) const;
    // Each row of the word table as woord in hex (the bytes the server
    // holds) and lengte, in byte order.
    QList<QStringList> storedRows();

    // The hive file the program reads.
    QString hive() const;
    // A path in the fixture's own folder, beside the hive.
    QString file(const QString& name) const;

    PrivateServer server;
    MessageRecorder messages;

private:
    Options options_;
    QTemporaryDir home_;
};

} // namespace kvtest
