// SPDX-License-Identifier: GPL-3.0-or-later
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "db/schema.h"
#include "db/statements.h"
#include "engine/searchtable.h"
#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/commonness.h"
#include "setup/meaningsimport.h"
#include "setup/provision.h"
#include "setup/server.h"
#include "setup/setuperror.h"

namespace kv::setup {

namespace {

struct TableKey {
    std::string name;
    bool unique = false;
    std::vector<std::string> columns;
};

std::vector<TableKey> keysOf(Connection& s)
{
    std::vector<TableKey> keys;
    for (const auto& row : rows(s, wordTableKeys())) {
        if (keys.empty() || keys.back().name != row.at(0))
            keys.push_back({row.at(0), row.at(1) == "0", {}});
        keys.back().columns.push_back(row.at(2));
    }
    return keys;
}

const TableKey* keyNamed(const std::vector<TableKey>& keys, std::string_view name)
{
    for (const TableKey& key : keys)
        if (key.name == name)
            return &key;
    return nullptr;
}

unsigned long long wordCount(Connection& s)
{
    return std::stoull(scalar(s, countWords()));
}

// What an earlier setup's table lacks of today's.
struct Missing {
    bool coveringKey;
    bool primaryKey; // and with it the invisible columns
    bool exactKey;
    bool any() const { return coveringKey || primaryKey || exactKey; }
};

Missing missingOf(const std::vector<TableKey>& keys)
{
    const std::vector<std::string> covering(std::begin(WordKeyColumns), std::end(WordKeyColumns));
    // The key with every column may stand beside a maintainer's unique "woord".
    bool hasCovering = false;
    for (const TableKey& key : keys)
        hasCovering = hasCovering || key.columns == covering;
    const TableKey* exact = keyNamed(keys, "exact");
    return {!hasCovering, keyNamed(keys, "PRIMARY") == nullptr, !exact || exact->columns != std::vector<std::string>{"exact"}};
}

// On one server: the columns and keys, then the key that refuses a word
// twice once its earlier copies are marked. A unique key "woord" is a
// maintainer's guarantee (each word once): it stays, and the key with every
// column comes beside it.
void convertInPlace(Connection& s, const Missing& missing, const TableKey* woord)
{
    const bool keepUnique = woord && woord->unique;
    if (missing.primaryKey || (missing.coveringKey && !keepUnique))
        execute(s, alterWordTable(missing.primaryKey, missing.coveringKey && !keepUnique, woord != nullptr));
    if (missing.coveringKey && keepUnique)
        execute(s, addWordKeyBeside());
    if (missing.exactKey) {
        execute(s, markRepeatedWords());
        execute(s, addExactKey());
    }
}

// The copy that takes the table's place on a cluster; the queue's triggers
// went with the old table, so they are made again, and a word stored in
// between is queued for the search table.
void convertByCopy(Connection& s, const TableKey* woord)
{
    std::uint64_t copied = 0;
    for (const Statement& statement : copyWordTable(woord && woord->unique ? woord->columns : std::vector<std::string>{})) {
        if (statement.text().rfind("RENAME TABLE", 0) == 0)
            copied = std::stoull(scalar(s, lastIdOfCopiedWordTable()));
        execute(s, statement);
    }
    execute(s, useWordDatabase());
    ConnectionSession session(s);
    ensureSearchQueue(session);
    execute(s, queueWordsStoredAfter(copied));
}

bool onCluster(Connection& s)
{
    const auto wsrep = rows(s, clusterSwitch());
    return !wsrep.empty() && wsrep.front().size() == 2 && wsrep.front()[1] == "ON";
}

} // namespace

int runConvert(const CommandLine& line, std::ostream& out)
{
    const AdminOptions admin = AdminOptions::from(line);
    const SetupLock lock(admin, out);
    Connection s;
    logInAsAdmin(s, admin);
    checkTableLayout(s);
    const unsigned long long before = wordCount(s);
    const std::vector<TableKey> keys = keysOf(s);
    const Missing missing = missingOf(keys);
    if (!missing.any()) {
        out << "Tabel kvls heeft de opbouw van deze versie al; er is niets veranderd (" << before << " woorden).\n";
        return 0;
    }
    if (missing.primaryKey && keyNamed(keys, "exact"))
        throw SetupError("Tabel kvls heeft een sleutel 'exact' maar geen primaire sleutel; die tabel is niet door een "
                         "setup gemaakt. Ik laat hem ongemoeid.");
    const TableKey* woord = keyNamed(keys, "woord");
    const bool keepUnique = woord && woord->unique;

    // On a cluster (Galera) each server runs an ALTER TABLE itself, and a
    // table without a primary key may hold its rows in another order on each
    // (words stored on two servers at about the same time): numbered there,
    // one number would name different words on different servers. So the
    // rows are copied here, numbered alike, and the numbers go to the others
    // as they are. A strict cluster (innodb_force_primary_key) takes that too.
    if (missing.primaryKey && onCluster(s))
        convertByCopy(s, woord);
    else
        convertInPlace(s, missing, woord);

    const unsigned long long after = wordCount(s);
    out << "Tabel kvls omgezet: ";
    if (keepUnique)
        out << "de unieke sleutel woord blijft, en ernaast bevat de sleutel " << CoveringWordKeyBesideUnique
            << " nu elke kolom, zodat zoeken alleen die sleutel leest";
    else
        out << "de sleutel op woord bevat nu elke kolom, zodat zoeken alleen de sleutel leest";
    out << ", en een primaire sleutel en een sleutel die een woord maar één keer toelaat maken hem geschikt voor een "
           "cluster. ";
    // The conversion itself keeps every row; a count that changed is another
    // session's doing, such as the program adding a word.
    if (after == before)
        out << after << " woorden, alle behouden.\n";
    else if (after > before)
        out << before << " woorden, alle behouden; intussen kwamen er " << after - before
            << " bij (een andere sessie, zoals het programma, voegde ze toe).\n";
    else
        out << "Voor het omzetten telde de tabel " << before << " woorden en nu " << after
            << ": een andere sessie heeft intussen woorden verwijderd. Het omzetten zelf laat elk woord staan.\n";
    if (const std::string copies = scalar(s, countRepeatedWords()); copies != "0")
        out << copies << " daarvan stonden er al eerder in; ze blijven, maar tellen niet voor die sleutel.\n";
    return 0;
}

} // namespace kv::setup
