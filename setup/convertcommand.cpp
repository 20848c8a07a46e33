// SPDX-License-Identifier: GPL-3.0-or-later
#include <iterator>
#include <vector>

#include "db/schema.h"
#include "db/statements.h"
#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/provision.h"
#include "setup/server.h"
#include "setup/setuperror.h"

namespace kv::setup {

namespace {

std::vector<std::string> keyColumns(Connection& s, std::string_view key)
{
    std::vector<std::string> columns;
    for (const auto& row : rows(s, wordKeyColumns(key)))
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
    return {keyColumns(s, "woord") != std::vector<std::string>(std::begin(WordKeyColumns), std::end(WordKeyColumns)),
            keyColumns(s, "PRIMARY").empty(), keyColumns(s, "exact") != std::vector<std::string>{"exact"}};
}

// On one server: the columns and keys in one statement, then the key that
// refuses a word twice once its earlier copies are marked.
void convertInPlace(Connection& s, const Missing& missing)
{
    if (missing.primaryKey || missing.coveringKey)
        execute(s, alterWordTable(missing.primaryKey, missing.coveringKey, !keyColumns(s, "woord").empty()));
    if (missing.exactKey) {
        execute(s, markRepeatedWords());
        execute(s, addExactKey());
    }
}

bool onCluster(Connection& s)
{
    const auto wsrep = rows(s, clusterSwitch());
    return !wsrep.empty() && wsrep.front().size() == 2 && wsrep.front()[1] == "ON";
}

} // namespace

int runConvert(const CommandLine& line, std::ostream& out)
{
    Connection s;
    logInAsAdmin(s, AdminOptions::from(line));
    checkTableLayout(s);
    const std::string before = scalar(s, countWords());
    const Missing missing = missingOf(s);
    if (!missing.any()) {
        out << "Tabel kvls heeft de opbouw van deze versie al; er is niets veranderd (" << before << " woorden).\n";
        return 0;
    }
    if (missing.primaryKey && !keyColumns(s, "exact").empty())
        throw SetupError("Tabel kvls heeft een sleutel 'exact' maar geen primaire sleutel; die tabel is niet door een "
                         "setup gemaakt. Ik laat hem ongemoeid.");

    // On a cluster (Galera) each server runs an ALTER TABLE itself, and a
    // table without a primary key may hold its rows in another order on each
    // (words stored on two servers at about the same time): numbered there,
    // one number would name different words on different servers. So the
    // rows are copied here, numbered alike, and the numbers go to the others
    // as they are. A strict cluster (innodb_force_primary_key) takes that too.
    if (missing.primaryKey && onCluster(s)) {
        for (const Statement& statement : copyWordTable())
            execute(s, statement);
    } else {
        convertInPlace(s, missing);
    }

    const std::string after = scalar(s, countWords());
    if (after != before)
        throw SetupError("Tabel kvls had " + before + " woorden en heeft er na het omzetten " + after + "; controleer de tabel.");
    out << "Tabel kvls omgezet: de sleutel op woord bevat nu elke kolom, zodat zoeken alleen de sleutel leest, en een "
           "primaire sleutel en een sleutel die een woord maar één keer toelaat maken hem geschikt voor een cluster. "
        << after << " woorden, alle behouden.\n";
    if (const std::string copies = scalar(s, countRepeatedWords()); copies != "0")
        out << copies << " daarvan stonden er al eerder in; ze blijven, maar tellen niet voor die sleutel.\n";
    return 0;
}

} // namespace kv::setup
