// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/readerguard.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "db/statements.h"
#include "setup/server.h"
#include "setup/setupbase.h"

namespace kv::setup {

namespace {

// The event and the procedure it calls, in the setup's database.
constexpr const char* GuardProcedure = "lezer_begrenzen";
constexpr const char* GuardEvent = "lezer_bewaken";

// Debian's server reads every file here; the number puts ours after its own.
constexpr const char* ServerConfigurationFolder = "/etc/mysql/mariadb.conf.d";
constexpr const char* ServerConfigurationFile = "60-kwisvinder.cnf";

std::string qualified(const char* name)
{
    return std::string(SetupDatabase) + "." + name;
}

// The reader's connections other than this one.
Statement readerConnections(const std::string& reader, bool all)
{
    // Matched on the user name only, so connections from any host count. The caller's own
    // connection is always excluded.
    Statement s("SELECT p.ID FROM information_schema.PROCESSLIST p WHERE p.USER = ");
    s.value(reader).sql(" AND p.ID <> CONNECTION_ID()");
    // Without all, only connections running a statement or inside an open InnoDB transaction are
    // listed.
    if (!all)
        s.sql(" AND (p.COMMAND = 'Query' OR p.ID IN (SELECT trx_mysql_thread_id FROM information_schema.INNODB_TRX))");
    return s;
}

} // namespace

unsigned readerConnections(unsigned long maxConnections)
{
    // A third of the server's limit, but at least 10: 151 gives 50, and 24 gives 10.
    return static_cast<unsigned>(std::max<unsigned long>(10, maxConnections / 3));
}

void setReaderRights(Connection& admin, const std::string& reader, const std::string& host, std::ostream& out)
{
    std::vector<std::string> found;
    // Only the extra rights are gathered, and only for the message. They are listed before the
    // revoke below removes them.
    for (const auto& row : rows(admin, accountRights(reader, host)))
        if (!row.empty() && row[0] != "SELECT ON kv.*")
            found.push_back(row[0]);
    const std::string account = accountName(reader, host);
    if (!found.empty()) {
        std::string list;
        for (const std::string& right : found)
            list += (list.empty() ? "" : ", ") + right;
        out << "Account " << account << " mocht meer dan lezen (" << list << "); dat is ingetrokken.\n";
    }
    // Whatever it was given, by anyone: taken away, and reading given again.
    execute(admin, Statement("REVOKE ALL PRIVILEGES, GRANT OPTION FROM ").value(reader).sql("@").value(host));
    execute(admin, grantOnWordDatabase("SELECT", reader, host));
    const std::string most = scalar(admin, Statement("SELECT @@GLOBAL.max_connections"));
    // 151 is used when the server returns no value.
    const unsigned connections = readerConnections(most.empty() ? 151 : std::stoul(most));
    // The connection and statement-time limits are set on every run, so a changed max_connections
    // is followed the next time.
    execute(admin,
            Statement("ALTER USER ")
                .value(reader)
                .sql("@")
                .value(host)
                .sql(" WITH MAX_USER_CONNECTIONS " + std::to_string(connections) + " MAX_STATEMENT_TIME " +
                     std::to_string(ReaderStatementSeconds)));
}

void installReaderGuard(Connection& admin, const std::string& reader, std::ostream& out)
{
    // The procedure and the event live in the setup database, which must exist first.
    ensureSetupDatabase(admin);
    // Runs as its definer, the administrator: the reader cannot call it, nor
    // end anyone's connection with it.
    Statement procedure("CREATE OR REPLACE DEFINER = CURRENT_USER PROCEDURE " + qualified(GuardProcedure) +
                        "() SQL SECURITY DEFINER BEGIN DECLARE klaar BOOL DEFAULT FALSE; DECLARE verbinding BIGINT UNSIGNED; "
                        "DECLARE te_lang CURSOR FOR SELECT p.ID FROM information_schema.PROCESSLIST p WHERE p.USER = ");
    // The reader's name is written into the procedure as a value. Running this again with another
    // reader replaces the procedure with one for that reader.
    procedure.value(reader).sql(
        " AND p.ID <> CONNECTION_ID() AND ((p.COMMAND = 'Query' AND p.TIME >= " + std::to_string(GuardStatementSeconds) +
        ") OR EXISTS (SELECT 1 FROM information_schema.INNODB_TRX t WHERE t.trx_mysql_thread_id = p.ID AND "
        "t.trx_started <= NOW() - INTERVAL " +
        std::to_string(ReaderTransactionSeconds) +
        " SECOND AND (p.COMMAND <> 'Query' OR t.trx_rows_locked > 0 OR t.trx_tables_locked > 0))); "
        "DECLARE CONTINUE HANDLER FOR NOT FOUND SET klaar = TRUE; "
        // A connection that ended meanwhile.
        "DECLARE CONTINUE HANDLER FOR 1094 BEGIN END; "
        "OPEN te_lang; lus: LOOP FETCH te_lang INTO verbinding; IF klaar THEN LEAVE lus; END IF; "
        "KILL CONNECTION verbinding; END LOOP; CLOSE te_lang; END");
    execute(admin, procedure);
    // The event calls the procedure every GuardIntervalSeconds seconds. CREATE OR REPLACE lets a
    // rerun bring in changed intervals.
    execute(admin,
            Statement("CREATE OR REPLACE DEFINER = CURRENT_USER EVENT " + qualified(GuardEvent) + " ON SCHEDULE EVERY " +
                      std::to_string(GuardIntervalSeconds) + " SECOND ENABLE DO CALL " + qualified(GuardProcedure) + "()"));

    // The event exists whatever this finds. Only with the scheduler ON does anything run it.
    const std::string scheduler = scalar(admin, Statement("SELECT @@GLOBAL.event_scheduler"));
    if (scheduler == "ON")
        return;
    // A scheduler that is DISABLED cannot be switched on while the server runs. An OFF scheduler
    // is switched on, and if that fails the warning below follows.
    if (scheduler != "DISABLED" && admin.run(Statement("SET GLOBAL event_scheduler = ON")).ok())
        return;
    out << "Let op: de server laat zijn event scheduler niet lopen (event_scheduler = " << scheduler
        << "), zodat niets de verbindingen van " << reader
        << " beëindigt die te lang iets vasthouden. Zet 'event_scheduler = ON' in de configuratie van de server en start "
           "hem opnieuw.\n";
}

bool keepEventSchedulerOn(const AdminOptions& admin, std::ostream& out)
{
    // Only for an administrator on the default local connection, neither a host nor a socket
    // given, running as root. Otherwise no file is written.
    if (!admin.host.empty() || !admin.socket.empty() || ::geteuid() != 0)
        return false;
    const std::filesystem::path folder = ServerConfigurationFolder;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return false;
    const std::filesystem::path file = folder / ServerConfigurationFile;
    const std::string text = "# Kwisvinder: the server's event scheduler runs the guard that ends connections of the\n"
                             "# shared reader account holding locks or statements too long (kvbeheer.lezer_bewaken).\n"
                             "# Removed when the package kwisvinder is purged.\n"
                             "[mariadbd]\n"
                             "event_scheduler = ON\n";
    {
        std::ifstream in(file);
        const std::string there((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that already holds exactly this text is left alone, so a second run writes
        // nothing and prints nothing.
        if (in && there == text)
            return false;
    }
    // The text goes to a temporary file first and is moved into place afterwards, so the server
    // never reads half a file.
    const std::filesystem::path temporary = folder / (std::string(ServerConfigurationFile) + ".nieuw");
    {
        std::ofstream written(temporary, std::ios::trunc);
        written << text;
        if (!written.flush()) {
            out << "Let op: " << file.string() << " kan niet worden geschreven; na een herstart van de server loopt de "
                << "bewaking van het leesaccount pas weer na de volgende setup.\n";
            return false;
        }
    }
    // The rename's result decides the outcome.
    std::filesystem::permissions(temporary, std::filesystem::perms(0644), ec);
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        // After a failed rename the temporary file is removed, so none is left in the folder.
        std::filesystem::remove(temporary, ec);
        return false;
    }
    out << "Event scheduler van de server blijft aan na een herstart (" << file.string() << ").\n";
    return true;
}

int endReaderConnections(Connection& admin, const std::string& reader, bool all)
{
    Rows found;
    // A failing listing counts as no connection ended.
    if (!admin.run(readerConnections(reader, all), found).ok())
        return 0;
    int ended = 0;
    for (const Row& row : found) {
        if (row.empty() || !row[0] || row[0]->find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The id is the server's: a number, never text from elsewhere.
        if (admin.run(Statement("KILL CONNECTION " + *row[0])).ok())
            ++ended;
    }
    return ended;
}

bool endReaderHolding(Connection& admin, const std::string& reader, const std::string& lockName)
{
    Rows found;
    // IS_USED_LOCK names the connection holding the lock, or NULL when it is free. A connection is
    // ended only if its holder is the reader, and true means it was.
    if (!admin
             .run(Statement("SELECT ID FROM information_schema.PROCESSLIST WHERE ID = IS_USED_LOCK(")
                      .value(lockName)
                      .sql(") AND USER = ")
                      .value(reader),
                  found)
             .ok() ||
        found.empty() || found.front().empty() || !found.front().front() ||
        found.front().front()->find_first_not_of("0123456789") != std::string::npos)
        return false;
    return admin.run(Statement("KILL CONNECTION " + *found.front().front())).ok();
}

} // namespace kv::setup
