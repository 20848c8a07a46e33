// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/server.h"

#include <chrono>

#include <errmsg.h>
#include <mysqld_error.h>

#include "setup/commandline.h"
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
    if (connection.connect(params))
        return;

    const unsigned err = connection.errorNumber();
    std::string message = "Aanmelden " + std::string(asAdmin ? "als beheerder " : "als ") + "'" + user +
        "' bij de MariaDB-server (" + admin.where() + ") mislukt: " + connection.errorText();
    if (outcomeOf(err, {}).lost())
        message += "\nDraait de server? Start hem bijvoorbeeld met 'service mariadb start', en controleer " +
            std::string(admin.host.empty() ? "het pad van de socket (--admin-socket)."
                                           : "host en poort (--admin-host, --admin-port) en de firewall.");
    else if (err == CR_UNKNOWN_HOST)
        message += "\nControleer de hostnaam bij --admin-host.";
    else if (const std::string tls = connection.tlsFailure(); !tls.empty())
        message += (tls == connection.errorText() ? std::string() : "\n" + tls) +
            "\nControleer --admin-host, --admin-ca en --admin-require-tls.";
    else if ((err == ER_ACCESS_DENIED_ERROR || err == ER_ACCESS_DENIED_NO_PASSWORD_ERROR) && asAdmin)
        message += "\nVoer dit uit als root, of geef --admin-user en --admin-password-file op.";
    else if (err == ER_ACCESS_DENIED_ERROR)
        message += "\nHet opgeslagen wachtwoord past niet bij de server; '--reset-password' stelt het opnieuw in.";
    throw SetupError(message);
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
    else if (err == ER_LOCK_WAIT_TIMEOUT)
        message += "\nEen andere sessie houdt de woordentabel bezet (een andere import?); probeer het opnieuw als "
                   "die klaar is.";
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

void execute(Connection& connection, const Statement& statement)
{
    // Whatever the statement returned is freed at once.
    if (const Outcome outcome = connection.run(statement); !outcome.ok())
        fail(outcome, statement);
}

std::vector<std::vector<std::string>> rows(Connection& connection, const Statement& statement)
{
    Rows result;
    if (const Outcome outcome = connection.run(statement, result); !outcome.ok())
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

} // namespace kv::setup
