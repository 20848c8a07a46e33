// SPDX-License-Identifier: GPL-3.0-or-later
#include <vector>

#include "db/schema.h"
#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/provision.h"
#include "setup/server.h"
#include "setup/setuperror.h"

namespace kv::setup {

namespace {

// The key on "woord" as db/schema.h makes it: every column, so a search
// reads the index alone. Setups before it made KEY woord (woord).
const std::vector<std::string> KeyColumns{"woord", "lengte", "veld3", "veld4", "veld5", "veld6", "veld7"};

std::vector<std::string> keyColumns(Connection& s, const std::string& key)
{
    std::vector<std::string> columns;
    for (const auto& row : rows(s,
                                "SELECT COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA='kv' AND "
                                "TABLE_NAME='kvls' AND INDEX_NAME='" +
                                    key + "' ORDER BY SEQ_IN_INDEX"))
        columns.push_back(row.empty() ? std::string() : row.front());
    return columns;
}

// What an earlier setup's table lacks of today's.
struct Missing {
    bool coveringKey;
    bool primaryKey; // and with it the invisible columns
    bool exactKey;
    bool any() const { return coveringKey || primaryKey || exactKey; }
};

Missing missingOf(Connection& s)
{
    return {keyColumns(s, "woord") != KeyColumns, keyColumns(s, "PRIMARY").empty(),
            keyColumns(s, "exact") != std::vector<std::string>{"exact"}};
}

// The seven columns, for statements that name them.
std::string columnList()
{
    std::string list;
    for (const std::string& column : KeyColumns)
        list += (list.empty() ? "" : ", ") + column;
    return list;
}

// On one server: the columns and keys in one statement that the server
// builds beside the rows, which stay as they are; all of it takes effect or
// none. The rows are numbered in the table's order, the order they were
// stored in.
void convertInPlace(Connection& s, const Missing& missing)
{
    std::string alter;
    auto add = [&](const std::string& part) { alter += (alter.empty() ? "ALTER TABLE kv.kvls " : ", ") + part; };
    if (missing.primaryKey) {
        add("ADD COLUMN id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT INVISIBLE");
        add("ADD COLUMN dubbel BOOL NOT NULL DEFAULT 0 INVISIBLE");
        add("ADD COLUMN exact VARBINARY(255) AS (IF(dubbel, NULL, woord)) VIRTUAL INVISIBLE");
        add("ADD PRIMARY KEY (id)");
    }
    if (missing.coveringKey) {
        if (!keyColumns(s, "woord").empty())
            add("DROP KEY woord");
        add("ADD KEY woord (" + columnList() + ")");
    }
    if (!alter.empty())
        execute(s, alter);
    if (missing.exactKey) {
        // Every copy of a word stored more than once stays; only the first
        // counts for the key that refuses the same word twice.
        execute(s,
                "UPDATE kv.kvls k JOIN (SELECT id, ROW_NUMBER() OVER (PARTITION BY CAST(woord AS BINARY) ORDER BY id) AS n "
                "FROM kv.kvls WHERE woord IS NOT NULL) c ON c.id = k.id SET k.dubbel = 1 WHERE c.n > 1");
        execute(s, "ALTER TABLE kv.kvls ADD UNIQUE KEY exact (exact)");
    }
}

// On a cluster (Galera) each server runs an ALTER TABLE itself, and a table
// without a primary key may hold its rows in another order on each (words
// stored on two servers at about the same time): numbered there, one number
// would name different words on different servers. So the rows are copied
// here into a new table of today's make, numbered in an order every server
// sees alike (byte for byte, column by column; rows alike in all seven are
// alike whichever number they get), and the numbers go to the others as
// they are. A strict cluster (innodb_force_primary_key) takes that too.
void convertByCopy(Connection& s)
{
    std::string create = WordTableSchema;
    create.replace(create.find("CREATE TABLE kvls"), 17, "CREATE TABLE kv.kvls_nieuw");
    std::string order;
    for (const std::string& column : KeyColumns)
        order += (order.empty() ? "" : ", ") + ("CAST(" + column + " AS BINARY)");
    // A run broken off leaves the copy; the table in use is as it was.
    execute(s, "DROP TABLE IF EXISTS kv.kvls_nieuw");
    execute(s, create);
    execute(s,
            "INSERT INTO kv.kvls_nieuw (" + columnList() + ", dubbel) SELECT " + columnList() +
                ", woord IS NOT NULL AND ROW_NUMBER() OVER (PARTITION BY CAST(woord AS BINARY) ORDER BY " + order +
                ") > 1 FROM kv.kvls ORDER BY " + order);
    execute(s, "RENAME TABLE kv.kvls TO kv.kvls_oud, kv.kvls_nieuw TO kv.kvls");
    // A word a maintainer stored in the old table meanwhile comes along; the
    // others are there already, which the key on "exact" sees.
    execute(s,
            "INSERT IGNORE INTO kv.kvls (" + columnList() + ") SELECT " + columnList() +
                " FROM kv.kvls_oud WHERE woord IS NOT NULL");
    execute(s, "DROP TABLE kv.kvls_oud");
}

} // namespace

int runConvert(const CommandLine& line, std::ostream& out)
{
    Connection s;
    logInAsAdmin(s, AdminOptions::from(line));
    checkTableLayout(s);
    const std::string before = scalar(s, "SELECT COUNT(*) FROM kv.kvls");
    const Missing missing = missingOf(s);
    if (!missing.any()) {
        out << "Tabel kvls heeft de opbouw van deze versie al; er is niets veranderd (" << before << " woorden).\n";
        return 0;
    }
    if (missing.primaryKey && !keyColumns(s, "exact").empty())
        throw SetupError("Tabel kvls heeft een sleutel 'exact' maar geen primaire sleutel; die tabel is niet door een "
                         "setup gemaakt. Ik laat hem ongemoeid.");

    // A server of a Galera cluster; MySQL has no such variable.
    const auto wsrep = rows(s, "SHOW GLOBAL VARIABLES LIKE 'wsrep_on'");
    const bool cluster = !wsrep.empty() && wsrep.front().size() == 2 && wsrep.front()[1] == "ON";
    if (cluster && missing.primaryKey)
        convertByCopy(s);
    else
        convertInPlace(s, missing);

    const std::string after = scalar(s, "SELECT COUNT(*) FROM kv.kvls");
    if (after != before)
        throw SetupError("Tabel kvls had " + before + " woorden en heeft er na het omzetten " + after + "; controleer de tabel.");
    out << "Tabel kvls omgezet: de sleutel op woord bevat nu elke kolom, zodat zoeken alleen de sleutel leest, en een "
           "primaire sleutel en een sleutel die een woord maar één keer toelaat maken hem geschikt voor een cluster. "
        << after << " woorden, alle behouden.\n";
    if (const std::string copies = scalar(s, "SELECT COUNT(*) FROM kv.kvls WHERE dubbel"); copies != "0")
        out << copies << " daarvan stonden er al eerder in; ze blijven, maar tellen niet voor die sleutel.\n";
    return 0;
}

} // namespace kv::setup
