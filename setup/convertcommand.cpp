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

std::vector<std::string> keyColumns(Connection& s)
{
    std::vector<std::string> columns;
    for (const auto& row : rows(s, wordKeyColumns()))
        columns.push_back(row.empty() ? std::string() : row.front());
    return columns;
}

} // namespace

int runConvert(const CommandLine& line, std::ostream& out)
{
    Connection s;
    logInAsAdmin(s, AdminOptions::from(line));
    checkTableLayout(s);
    const std::string before = scalar(s, countWords());
    const std::vector<std::string> columns = keyColumns(s);
    if (columns == std::vector<std::string>(std::begin(WordKeyColumns), std::end(WordKeyColumns))) {
        out << "Tabel kvls heeft de opbouw van deze versie al; er is niets veranderd (" << before << " woorden).\n";
        return 0;
    }
    execute(s, rebuildWordKey(!columns.empty()));
    const std::string after = scalar(s, countWords());
    if (after != before)
        throw SetupError("Tabel kvls had " + before + " woorden en heeft er na het omzetten " + after + "; controleer de tabel.");
    out << "Tabel kvls omgezet: de sleutel op woord bevat nu elke kolom, zodat zoeken alleen de sleutel leest. " << after
        << " woorden, alle behouden.\n";
    return 0;
}

} // namespace kv::setup
