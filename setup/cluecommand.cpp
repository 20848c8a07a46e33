// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/cluecommand.h"

#include <filesystem>

#include "db/connection.h"
#include "db/statements.h"
#include "setup/abbreviations.h"
#include "setup/cluedataimport.h"
#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/meaningscommand.h"
#include "setup/meaningsimport.h"
#include "setup/places.h"
#include "setup/server.h"
#include "setup/setuperror.h"
#include "setup/wordnet.h"

namespace kv::setup {

void importClueData(const AdminOptions& admin, const ClueDataPlaces& places, bool required, std::ostream& out)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool haveWordNet = fs::is_regular_file(fs::path(places.wordnet) / "data.noun", ec);
    const bool haveSpelling = fs::is_regular_file(places.spelling, ec);
    if (!haveWordNet && !haveSpelling) {
        const std::string why = "Geen WordNet in " + places.wordnet + " en geen spellingwoordenlijst " + places.spelling;
        if (required)
            throw SetupError(why + ". Installeer ze met: apt install wordnet-base dict-freedict-eng-nld hunspell-nl");
        out << why << "; gegevens voor omschrijvingen overgeslagen.\n";
        return;
    }
    Connection connection;
    logInAsAdmin(connection, admin);
    execute(connection, useWordDatabase());
    ConnectionSession session(connection);
    try {
        // WordNet and the places' regions read English through it.
        const EnglishDutch dictionary = readEnglishDutch(places.dictionaries);
        if (haveWordNet) {
            out << describe(importClueSource(session, wordNetHints(readWordNet(places.wordnet), dictionary))) << "\n";
        } else {
            out << "Geen WordNet in " << places.wordnet << " (pakket wordnet-base); die bron overgeslagen.\n";
        }
        if (const std::vector<City> cities = installedCities(); !cities.empty()) {
            out << describe(importClueSource(session, placeHints(cities, installedPlaceNames(), dictionary))) << "\n";
        } else {
            out << "Geen plaatsen (pakketten libgeonames0 en iso-codes); die bron overgeslagen.\n";
        }
        if (haveSpelling)
            out << describe(importClueSource(session, abbreviationHints(readTextFile(places.spelling)))) << "\n";
        else
            out << "Geen spellingwoordenlijst " << places.spelling << " (pakket hunspell-nl); afkortingen overgeslagen.\n";
    } catch (const SetupError&) {
        throw;
    } catch (const std::exception& e) {
        throw SetupError(std::string("Gegevens voor omschrijvingen niet ingelezen: ") + e.what());
    }
}

int runClueData(const CommandLine& line, std::ostream& out)
{
    const ClueDataPlaces places{line.get("wordnet").value_or(WordNetDir), line.get("dir").value_or(DictionaryDir), SpellingList};
    importClueData(AdminOptions::from(line), places, true, out);
    return 0;
}

} // namespace kv::setup
