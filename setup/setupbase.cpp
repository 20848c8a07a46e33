// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/setupbase.h"

#include "setup/server.h"

namespace kv::setup {

namespace {

// Gives the word stored in the soort column; accountMark reads lezer and beheerder back, and takes
// any other text as Program.
const char* kindName(AccountKind kind)
{
    switch (kind) {
    case AccountKind::Reader: return "lezer";
    case AccountKind::Program: return "programma";
    case AccountKind::Maintainer: return "beheerder";
    }
    // Reached only for a value outside the three cases; it gives the same kind that accountMark
    // falls back to.
    return "programma";
}

// The grantee as information_schema writes it: 'user'@'host'.
Statement grantee(const std::string& user, const std::string& host)
{
    // Builds the quoting in SQL from the user and host values. For user kv and host localhost it
    // yields 'kv'@'localhost', the form of information_schema's GRANTEE column.
    return Statement("CONCAT('''', ").value(user).sql(", '''@''', ").value(host).sql(", '''')");
}

} // namespace

namespace {

// Made only where missing: a run that holds the lock holds the row, and
// even a CREATE ... IF NOT EXISTS of its table would wait for it.
void ensureTable(Connection& admin, const char* table, const std::string& columns)
{
    // COUNT(*) always returns one row, so any text other than "0" means the table exists and
    // nothing is created.
    if (scalar(admin,
               Statement("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ")
                   .value(SetupDatabase)
                   .sql(" AND TABLE_NAME = ")
                   .value(table)) != "0")
        return;
    // IF NOT EXISTS still covers two runs that both counted "0" before either created the table.
    execute(admin,
            Statement(std::string("CREATE TABLE IF NOT EXISTS ") + SetupDatabase + "." + table + " (" + columns +
                      ") ENGINE=InnoDB CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"));
}

} // namespace

void ensureSetupDatabase(Connection& admin)
{
    // The database comes first, since each ensureTable names its tables as kvbeheer.table.
    execute(admin, Statement(std::string("CREATE DATABASE IF NOT EXISTS ") + SetupDatabase + " CHARACTER SET utf8mb4"));
    // slot holds the single row with id 1 that takeSetupLock locks; the insert below adds it only
    // when the table is empty.
    ensureTable(admin, "slot", "id TINYINT UNSIGNED NOT NULL PRIMARY KEY");
    // A plain read takes no lock: the row is added only by the first run.
    if (scalar(admin, Statement(std::string("SELECT COUNT(*) FROM ") + SetupDatabase + ".slot")) == "0")
        execute(admin, Statement(std::string("INSERT IGNORE INTO ") + SetupDatabase + ".slot VALUES (1)"));
    // Account names are told apart byte for byte, as the server does.
    ensureTable(admin, "accounts",
                "gebruiker VARCHAR(128) NOT NULL, host VARCHAR(255) NOT NULL, soort VARCHAR(16) NOT NULL, eigenaar "
                "VARCHAR(255) NOT NULL DEFAULT '', PRIMARY KEY (gebruiker, host)");
}

// A positive seconds gives "FOR UPDATE WAIT seconds", for example WAIT 5; 0 or less gives NOWAIT.
// The row stays locked until the caller's transaction ends.
Statement takeSetupLock(int seconds)
{
    return Statement(std::string("SELECT id FROM ") + SetupDatabase + ".slot WHERE id = 1 FOR UPDATE " +
                     (seconds > 0 ? "WAIT " + std::to_string(seconds) : std::string("NOWAIT")));
}

// The caller's own connection also works in kvbeheer, so it is left out. With LIMIT 1, scalar
// gives one id, or empty text when no other run holds the lock.
Statement setupLockHolder()
{
    // A run works in kvbeheer while it holds the lock, and no other session does.
    return Statement(std::string("SELECT t.trx_mysql_thread_id FROM information_schema.INNODB_TRX t JOIN "
                                 "information_schema.PROCESSLIST p ON p.ID = t.trx_mysql_thread_id WHERE p.DB = '") +
                     SetupDatabase + "' AND t.trx_mysql_thread_id <> CONNECTION_ID() LIMIT 1");
}

std::optional<AccountMark> accountMark(Connection& admin, const std::string& user, const std::string& host)
{
    // The primary key (gebruiker, host) allows at most one matching row.
    const auto found =
        rows(admin,
             Statement(std::string("SELECT soort, eigenaar FROM ") + SetupDatabase + ".accounts WHERE gebruiker = ")
                 .value(user)
                 .sql(" AND host = ")
                 .value(host));
    // No row means the setup did not mark this account.
    if (found.empty() || found.front().size() < 2)
        return std::nullopt;
    AccountMark mark;
    const std::string& kind = found.front()[0];
    // Unknown text in soort reads as Program, the same default AccountMark has.
    mark.kind = kind == "lezer" ? AccountKind::Reader : kind == "beheerder" ? AccountKind::Maintainer : AccountKind::Program;
    mark.owner = found.front()[1];
    return mark;
}

// REPLACE uses the primary key, so marking user@host again overwrites its kind and owner instead
// of adding a row.
void markAccount(Connection& admin, const std::string& user, const std::string& host, const AccountMark& mark)
{
    execute(admin,
            Statement(std::string("REPLACE INTO ") + SetupDatabase + ".accounts (gebruiker, host, soort, eigenaar) VALUES (")
                .value(user)
                .sql(", ")
                .value(host)
                .sql(", ")
                .value(kindName(mark.kind))
                .sql(", ")
                .value(mark.owner)
                .sql(")"));
}

std::string accountName(const std::string& user, const std::string& host)
{
    // Built in C++ for display and GRANT; grantee builds the same form inside SQL for comparison.
    return "'" + user + "'@'" + host + "'";
}

Statement accountRights(const std::string& user, const std::string& host)
{
    // The grantee expression is built once and compared in four information_schema tables. Only
    // USER_PRIVILEGES is filtered for USAGE, where an account without global rights shows it.
    // Roles come from mysql.roles_mapping, whose User and Host are separate columns, so the plain
    // values are compared there.
    const Statement who = grantee(user, host);
    return Statement("SELECT CONCAT(PRIVILEGE_TYPE, ' ON *.*') FROM information_schema.USER_PRIVILEGES WHERE GRANTEE = ")
        .append(who)
        .sql(" AND PRIVILEGE_TYPE <> 'USAGE' UNION ALL SELECT CONCAT(PRIVILEGE_TYPE, ' ON ', TABLE_SCHEMA, '.*') FROM "
             "information_schema.SCHEMA_PRIVILEGES WHERE GRANTEE = ")
        .append(who)
        .sql(" UNION ALL SELECT CONCAT(PRIVILEGE_TYPE, ' ON ', TABLE_SCHEMA, '.', TABLE_NAME) FROM "
             "information_schema.TABLE_PRIVILEGES WHERE GRANTEE = ")
        .append(who)
        .sql(" UNION ALL SELECT CONCAT(PRIVILEGE_TYPE, ' (', COLUMN_NAME, ') ON ', TABLE_SCHEMA, '.', TABLE_NAME) FROM "
             "information_schema.COLUMN_PRIVILEGES WHERE GRANTEE = ")
        .append(who)
        .sql(" UNION ALL SELECT CONCAT('ROLE ', Role) FROM mysql.roles_mapping WHERE User = ")
        .value(user)
        .sql(" AND Host = ")
        .value(host);
}

} // namespace kv::setup
