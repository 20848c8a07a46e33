// SPDX-License-Identifier: GPL-3.0-or-later
#include <iterator>
#include <vector>

#include "db/schema.h"
#include "db/statements.h"
#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/provision.h"
#include "setup/server.h"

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

unsigned long long wordCount(Connection& s)
{
    return std::stoull(scalar(s, countWords()));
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
    for (const TableKey& key : keys)
        if (key.columns == std::vector<std::string>(std::begin(WordKeyColumns), std::end(WordKeyColumns))) {
            out << "Tabel kvls heeft de opbouw van deze versie al; er is niets veranderd (" << before << " woorden).\n";
            return 0;
        }
    const TableKey* woord = nullptr;
    for (const TableKey& key : keys)
        if (key.name == "woord")
            woord = &key;
    // A unique key is a maintainer's guarantee (each word once): it stays,
    // and the key with every column comes beside it.
    const bool keepUnique = woord && woord->unique;
    // One statement: the server builds the new key beside the rows, which
    // stay as they are (words may be added meanwhile), and either all of it
    // takes effect or none.
    execute(s, keepUnique ? addWordKeyBeside() : rebuildWordKey(woord != nullptr));
    const unsigned long long after = wordCount(s);
    out << "Tabel kvls omgezet: ";
    if (keepUnique)
        out << "de unieke sleutel woord blijft, en ernaast bevat de sleutel " << CoveringWordKeyBesideUnique
            << " nu elke kolom, zodat zoeken alleen die sleutel leest. ";
    else
        out << "de sleutel op woord bevat nu elke kolom, zodat zoeken alleen de sleutel leest. ";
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
    return 0;
}

} // namespace kv::setup
