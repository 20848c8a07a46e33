// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/programfixture.h"

#include <QFile>

#include <optional>
#include <stdexcept>

#include "db/configuration.h"
#include "platform/hivefile.h"

namespace kvtest {

ProgramFixture::ProgramFixture()
    : ProgramFixture(Options())
{ }

ProgramFixture::ProgramFixture(Options options)
    : options_(std::move(options))
{
    // Fails when the fixture is built, so hive() and file() never point into a folder that does
    // not exist.
    if (!home_.isValid())
        throw std::runtime_error("no temporary folder for the hive");
}

void ProgramFixture::start()
{
    // The server must be running before the table and the account can be made; only then is the
    // hive path exported for the program to find.
    server.start();
    server.createWordTable();
    server.createUser(Account, options_.password);
    qputenv("KWISVINDER_REGISTRY", QFile::encodeName(hive()));
}

void ProgramFixture::prepare()
{
    // Rebuilds the word table on every call, so each test starts from the configured words. The
    // log mark is set after the inserts, so the setup's own statements stay out of statements().
    if (!server.isRunning())
        server.start();
    server.createWordTable();
    server.insertWords(options_.words);
    server.clearGeneralLog();
    messages.shown.clear();
}

PrivateServer::StoredConfiguration ProgramFixture::localConfiguration(const QString& number, const QString& password) const
{
    // An empty password falls back to the fixture's password, which start() gave the account.
    return {number, QStringLiteral("Hier"), QStringLiteral("localhost"), Account,
            password.isEmpty() ? options_.password : password};
}

void ProgramFixture::writeHive(const QString& active, const QList<PrivateServer::StoredConfiguration>& configurations) const
{
    // A test may have made the hive read-only; write permission is restored first so the
    // truncating write below can open it.
    if (QFile::exists(hive()))
        QFile::setPermissions(hive(), QFile::ReadOwner | QFile::WriteOwner);
    PrivateServer::writeConfigurationHive(hive(), active, configurations);
}

void ProgramFixture::writeHive() const
{
    writeHive(QStringLiteral("1"), {localConfiguration()});
}

QByteArray ProgramFixture::hiveBytes() const
{
    QFile file(hive());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ProgramFixture::stored(const QString& key, const QString& name) const
{
    // A hive file that is missing or cannot be loaded gives Missing as well, the same as an absent
    // value.
    const std::optional<kv::Hive> content = kv::HiveFile(QFile::encodeName(hive()).toStdString()).load();
    const kv::HiveValue* value = content ? content->value(key.toStdString(), name.toStdString()) : nullptr;
    return value ? QString::fromStdString(value->text) : Missing;
}

QString ProgramFixture::stored(const QString& name) const
{
    return stored(QString::fromUtf8(kv::ConfigurationKey.data(), qsizetype(kv::ConfigurationKey.size())), name);
}

QString ProgramFixture::subkey(int n)
{
    return QString::fromUtf8(kv::ConfigurationKey.data(), qsizetype(kv::ConfigurationKey.size())) + QLatin1Char('\\') +
        QString::number(n);
}

// Matches case-sensitively by prefix; an empty kind matches every statement.
QStringList ProgramFixture::statements(const QString& kind) const
{
    QStringList list;
    for (const QString& s : server.generalLog())
        if (s.startsWith(kind))
            list << s;
    return list;
}

QList<QStringList> ProgramFixture::storedRows()
{
    // Sorting by HEX puts the rows in the order of their stored bytes, not in the order of the
    // collation.
    return server.select(QStringLiteral("SELECT HEX(woord), lengte FROM kv.kvls ORDER BY HEX(woord)"));
}

QString ProgramFixture::hive() const
{
    return home_.filePath(QStringLiteral("registry.reg"));
}

QString ProgramFixture::file(const QString& name) const
{
    return home_.filePath(name);
}

} // namespace kvtest
