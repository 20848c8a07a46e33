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

std::vector<std::string> keyColumns(Connection& s)
{
    std::vector<std::string> columns;
    for (const auto& row : rows(s,
                                "SELECT COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA='kv' AND "
                                "TABLE_NAME='kvls' AND INDEX_NAME='woord' ORDER BY SEQ_IN_INDEX"))
        columns.push_back(row.empty() ? std::string() : row.front());
    return columns;
}

} // namespace

int runConvert(const CommandLine& line, std::ostream& out)
{
    const AdminOptions admin = AdminOptions::from(line);
    const SetupLock lock(admin, out);
    Connection s;
    logInAsAdmin(s, admin);
    checkTableLayout(s);
    const std::string before = scalar(s, "SELECT COUNT(*) FROM kv.kvls");
    if (keyColumns(s) == KeyColumns) {
        out << "Tabel kvls heeft de opbouw van deze versie al; er is niets veranderd (" << before << " woorden).\n";
        return 0;
    }
    // One statement: the server builds the new key beside the rows, which
    // stay as they are, and either all of it takes effect or none.
    std::string alter = "ALTER TABLE kv.kvls ";
    if (!keyColumns(s).empty())
        alter += "DROP KEY woord, ";
    alter += "ADD KEY woord (";
    for (std::size_t i = 0; i < KeyColumns.size(); ++i)
        alter += (i ? ", " : "") + KeyColumns[i];
    execute(s, alter + ")");
    const std::string after = scalar(s, "SELECT COUNT(*) FROM kv.kvls");
    if (after != before)
        throw SetupError("Tabel kvls had " + before + " woorden en heeft er na het omzetten " + after + "; controleer de tabel.");
    out << "Tabel kvls omgezet: de sleutel op woord bevat nu elke kolom, zodat zoeken alleen de sleutel leest. " << after
        << " woorden, alle behouden.\n";
    return 0;
}

} // namespace kv::setup
