// SPDX-License-Identifier: GPL-3.0-or-later
#include <vector>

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

    // One statement for the columns and keys that rows cannot stand in the
    // way of: the server builds them beside the rows, which stay as they
    // are, and either all of it takes effect or none. A replicated server
    // (Galera) runs it on every node, which numbers the rows alike: in the
    // order of the table.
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
        std::string key = "ADD KEY woord (";
        for (std::size_t i = 0; i < KeyColumns.size(); ++i)
            key += (i ? ", " : "") + KeyColumns[i];
        add(key + ")");
    }
    if (!alter.empty())
        execute(s, alter);

    // A word stored more than once stays so, every copy, but only its first
    // counts for the key that refuses the same word twice.
    std::string copies = "0";
    if (missing.exactKey) {
        execute(s,
                "UPDATE kv.kvls k JOIN (SELECT id, ROW_NUMBER() OVER (PARTITION BY CAST(woord AS BINARY) ORDER BY id) AS n "
                "FROM kv.kvls WHERE woord IS NOT NULL) c ON c.id = k.id SET k.dubbel = 1 WHERE c.n > 1");
        copies = scalar(s, "SELECT COUNT(*) FROM kv.kvls WHERE dubbel");
        execute(s, "ALTER TABLE kv.kvls ADD UNIQUE KEY exact (exact)");
    }

    const std::string after = scalar(s, "SELECT COUNT(*) FROM kv.kvls");
    if (after != before)
        throw SetupError("Tabel kvls had " + before + " woorden en heeft er na het omzetten " + after + "; controleer de tabel.");
    out << "Tabel kvls omgezet: de sleutel op woord bevat nu elke kolom, zodat zoeken alleen de sleutel leest, en een "
           "primaire sleutel en een sleutel die een woord maar één keer toelaat maken hem geschikt voor een cluster. "
        << after << " woorden, alle behouden.\n";
    if (copies != "0")
        out << copies << " daarvan stonden er al eerder in; ze blijven, maar tellen niet voor die sleutel.\n";
    return 0;
}

} // namespace kv::setup
