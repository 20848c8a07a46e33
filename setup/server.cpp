// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/server.h"

#include <chrono>

#include <errmsg.h>
#include <mysqld_error.h>

#include "db/statements.h"
#include "setup/commandline.h"
#include "setup/provision.h"
#include "setup/readerguard.h"
#include "setup/setupbase.h"
#include "setup/setuperror.h"

namespace kv::setup {

namespace {

void logIn(Connection& connection, const AdminOptions& admin, const std::string& user, const std::string& password, bool asAdmin)
{
    ConnectParams params;
    params.host = admin.host.empty() ? "localhost" : admin.host;
    params.tcp = !admin.host.empty();
    params.port = admin.port;
    params.socket = admin.socket;
    params.tlsCa = admin.ca;
    params.tlsRequired = admin.requireTls;
    // The setup sends long multi-row INSERTs and may wait on a busy table:
    // the program's packet limit and overall deadline are not for it.
    params.maxPacket = 0;
    params.deadline = std::chrono::milliseconds(0);
    params.user = user;
    params.password = password;
    // A lock another session holds gives the server's answer soon, well
    // before the connection's read timeout would call the server lost; see
    // giveWayAndRetry for what follows.
    if (connection.connect(params) && connection.run(lockWaitsAtMost(GiveWaySeconds)).ok())
        return;

    const unsigned err = connection.errorNumber();
    // A TLS failure in Dutch where we can tell what it was, the library's words otherwise.
    const std::string tls = connection.tlsFailure();
    std::string message = "Aanmelden " + std::string(asAdmin ? "als beheerder " : "als ") + "'" + user +
        "' bij de MariaDB-server (" + admin.where() + ") mislukt: " + (tls.empty() ? connection.errorText() : tls);
    if (outcomeOf(err, {}).lost())
        message += "\nDraait de server? Start hem bijvoorbeeld met 'service mariadb start', en controleer " +
            std::string(admin.host.empty() ? "het pad van de socket (--admin-socket)."
                                           : "host en poort (--admin-host, --admin-port) en de firewall.");
    else if (err == CR_UNKNOWN_HOST)
        message += "\nControleer de hostnaam bij --admin-host.";
    else if (!tls.empty())
        message += "\nControleer --admin-host, --admin-ca en --admin-require-tls.";
    else if ((err == ER_ACCESS_DENIED_ERROR || err == ER_ACCESS_DENIED_NO_PASSWORD_ERROR) && asAdmin)
        message += "\nVoer dit uit als root, of geef --admin-user en --admin-password-file op.";
    else if (err == ER_ACCESS_DENIED_ERROR)
        message += "\nHet opgeslagen wachtwoord past niet bij de server; '--reset-password' stelt het opnieuw in.";
    throw SetupError(message);
}

// A statement that waited for a lock in vain: the shared reader, whose
// password every user of the computer can read, may hold it. Its
// connections in a transaction or a statement end, and the statement goes
// once more; then every connection of the reader; then it fails as any
// other. Each wait is short, so searches queued behind ours meanwhile are
// not held up either. Statements the server rolls back alone (InnoDB's
// default) only: with innodb_rollback_on_timeout the whole transaction went.
Outcome giveWayAndRetry(Connection& connection, const Statement& statement, Rows* rows)
{
    Rows ignored;
    Outcome outcome = connection.run(statement, rows ? *rows : ignored);
    for (int round = 0; round < 2 && outcome.errorNumber == ER_LOCK_WAIT_TIMEOUT; ++round) {
        Rows setting;
        if (!connection.run(Statement("SELECT @@innodb_rollback_on_timeout"), setting).ok() || setting.empty() ||
            setting.front().empty() || setting.front().front().value_or("1") != "0")
            break;
        endReaderConnections(connection, ReaderAccount, round == 1);
        outcome = connection.run(statement, rows ? *rows : ignored);
    }
    return outcome;
}

[[noreturn]] void fail(const Outcome& outcome, const Statement& statement)
{
    const std::string sql = statement.text();
    std::string shown(sql.size() > 120 ? sql.substr(0, 120) + "…" : sql);
    // The statements that carry a password (hash) must not show it.
    if (const auto at = sql.find("IDENTIFIED"); at != std::string::npos)
        shown = sql.substr(0, at) + "IDENTIFIED …";
    const unsigned err = outcome.errorNumber;
    std::string message = "Opdracht aan de server mislukt: " + outcome.errorText + "\n  (" + shown + ")";
    if (err == ER_DBACCESS_DENIED_ERROR || err == ER_TABLEACCESS_DENIED_ERROR || err == ER_SPECIFIC_ACCESS_DENIED_ERROR ||
        err == ER_ACCESS_DENIED_ERROR || err == ER_COLUMNACCESS_DENIED_ERROR)
        message += "\nDe beheerder mist rechten: voer dit uit als root, of met een beheerder die databases, "
                   "accounts en rechten mag beheren (--admin-user).";
    else if (err == ER_LOCK_WAIT_TIMEOUT || err == ER_LOCK_DEADLOCK)
        message += "\nEen andere sessie (het programma, of een beheerder met een eigen sessie) houdt de tabel bezet; "
                   "probeer het opnieuw als die klaar is.";
    else if (outcome.lost())
        message += "\nDe verbinding met de server is verbroken; controleer of hij nog draait en probeer het "
                   "opnieuw.";
    throw SetupError(message);
}

} // namespace

AdminOptions AdminOptions::from(const CommandLine& line)
{
    AdminOptions o;
    o.socket = line.get("admin-socket").value_or("");
    o.host = line.get("admin-host").value_or("");
    if (!o.socket.empty() && !o.host.empty())
        throw UsageError("Geef --admin-socket of --admin-host op, niet allebei.");
    if (const auto p = line.get("admin-port"))
        o.port = static_cast<unsigned>(parseNumber(*p, "admin-port", 65535));
    o.ca = line.get("admin-ca").value_or("");
    o.requireTls = line.has("admin-require-tls");
    if (o.host.empty() && (!o.ca.empty() || o.requireTls))
        throw UsageError("--admin-ca en --admin-require-tls gelden alleen bij --admin-host: een socket is lokaal en "
                         "heeft geen TLS nodig.");
    o.user = line.get("admin-user").value_or("root");
    o.password = line.get("admin-password").value_or("");
    return o;
}

std::string AdminOptions::where() const
{
    if (!host.empty())
        return "host " + host + (port ? ":" + std::to_string(port) : std::string());
    if (!socket.empty())
        return "socket " + socket;
    return "socket " + Connection::defaultSocket();
}

void logInAsAdmin(Connection& connection, const AdminOptions& admin)
{
    logIn(connection, admin, admin.user, admin.password, true);
}

void logInAs(Connection& connection, const AdminOptions& admin, const std::string& user, const std::string& password)
{
    logIn(connection, admin, user, password, false);
}

SetupLock::SetupLock(const AdminOptions& admin, std::ostream& out, std::chrono::seconds maxWait)
{
    logInAsAdmin(connection_, admin);
    ensureSetupDatabase(connection_);
    // The lock connection works in the setup's database: that is how another
    // run finds it (setupLockHolder).
    execute(connection_, Statement(std::string("USE ") + SetupDatabase));
    execute(connection_, startTransaction());
    const auto start = std::chrono::steady_clock::now();
    bool waiting = false;
    for (;;) {
        // Short waits: each ends well within the connection's read timeout.
        const Outcome got = connection_.run(takeSetupLock(waiting ? 5 : 0));
        if (got.ok())
            return;
        if (got.errorNumber != ER_LOCK_WAIT_TIMEOUT)
            fail(got, takeSetupLock(0));
        const std::string holder = scalar(connection_, setupLockHolder());
        const std::string who = "Een andere kwisvinder-setup" + (holder.empty() ? std::string() : " (verbinding " + holder + ")");
        if (!waiting) {
            out << who << " werkt nu aan de database; deze wacht tot die klaar is." << std::endl;
            waiting = true;
        }
        if (std::chrono::steady_clock::now() - start >= maxWait)
            throw SetupError(who + " is na " +
                             (maxWait.count() % 60 == 0 ? std::to_string(maxWait.count() / 60) + " minuten"
                                                        : std::to_string(maxWait.count()) + " seconden") +
                             " nog bezig. Probeer het opnieuw als die klaar is.");
    }
}

SetupLock::~SetupLock()
{
    // Ending the connection frees the lock as well; this says so at once.
    connection_.run(rollback());
}

void execute(Connection& connection, const Statement& statement)
{
    // Whatever the statement returned is freed at once.
    if (const Outcome outcome = giveWayAndRetry(connection, statement, nullptr); !outcome.ok())
        fail(outcome, statement);
}

std::vector<std::vector<std::string>> rows(Connection& connection, const Statement& statement)
{
    Rows result;
    if (const Outcome outcome = giveWayAndRetry(connection, statement, &result); !outcome.ok())
        fail(outcome, statement);
    std::vector<std::vector<std::string>> texts;
    texts.reserve(result.size());
    for (const Row& row : result) {
        std::vector<std::string> values;
        values.reserve(row.size());
        for (const auto& value : row)
            values.push_back(value.value_or(std::string()));
        texts.push_back(std::move(values));
    }
    return texts;
}

std::string scalar(Connection& connection, const Statement& statement)
{
    const auto result = rows(connection, statement);
    return result.empty() || result.front().empty() ? std::string() : result.front().front();
}

// Refused statements of the imports get the same explanation as the others.
void ConnectionSession::exec(const Statement& statement)
{
    execute(connection_, statement);
}

std::vector<std::vector<std::string>> ConnectionSession::select(const Statement& statement, std::size_t columns)
{
    std::vector<std::vector<std::string>> all = rows(connection_, statement);
    for (auto& row : all)
        row.resize(columns);
    return all;
}

} // namespace kv::setup
