// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/cluecommand.h"

#include <filesystem>

#include "db/connection.h"
#include "setup/cluedataimport.h"
#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/meaningscommand.h"
#include "setup/meaningsimport.h"
#include "setup/server.h"
#include "setup/setuperror.h"
#include "setup/wordnet.h"

namespace kv::setup {

void importClueData(const AdminOptions& admin, const ClueDataPlaces& places, bool required, std::ostream& out)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool haveWordNet = fs::is_regular_file(fs::path(places.wordnet) / "data.noun", ec);
    if (!haveWordNet) {
        const std::string why = "Geen WordNet in " + places.wordnet + " (pakket wordnet-base)";
        if (required)
            throw SetupError(why + ". Installeer het met: apt install wordnet-base dict-freedict-eng-nld");
        out << why << "; gegevens voor omschrijvingen overgeslagen.\n";
        return;
    }
    Connection connection;
    logInAsAdmin(connection, admin);
    execute(connection, "USE kv");
    ConnectionSession session(connection);
    try {
        const EnglishDutch dictionary = readEnglishDutch(places.dictionaries);
        const ClueSource wordnet = wordNetHints(readWordNet(places.wordnet), dictionary);
        out << describe(importClueSource(session, wordnet)) << "\n";
    } catch (const SetupError&) {
        throw;
    } catch (const std::exception& e) {
        throw SetupError(std::string("Gegevens voor omschrijvingen niet ingelezen: ") + e.what());
    }
}

int runClueData(const CommandLine& line, std::ostream& out)
{
    importClueData(AdminOptions::from(line), {line.get("wordnet").value_or(WordNetDir), line.get("dir").value_or(DictionaryDir)},
                   true, out);
    return 0;
}

} // namespace kv::setup
