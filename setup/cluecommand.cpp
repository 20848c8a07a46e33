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
#include "setup/thesaurus.h"
#include "setup/wordnet.h"

namespace kv::setup {

ClueDataPlaces ClueDataPlaces::from(const CommandLine& line)
{
    return {line.get("wordnet").value_or(WordNetDir), line.get("dir").value_or(DictionaryDir), SpellingList,
            line.get("thesaurus").value_or(GermanThesaurus)};
}

void importClueData(const AdminOptions& admin, const ClueDataPlaces& places, bool required, std::ostream& out)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool haveWordNet = fs::is_regular_file(fs::path(places.wordnet) / "data.noun", ec);
    const bool haveSpelling = fs::is_regular_file(places.spelling, ec);
    const bool haveThesaurus = fs::is_regular_file(places.thesaurus, ec);
    if (!haveWordNet && !haveSpelling && !haveThesaurus) {
        const std::string why = "Geen WordNet in " + places.wordnet + ", geen spellingwoordenlijst " + places.spelling +
            " en geen Duitse thesaurus " + places.thesaurus;
        if (required)
            throw SetupError(why + ". Installeer ze met: apt install wordnet-base dict-freedict-eng-nld hunspell-nl mythes-de");
        out << why << "; gegevens voor omschrijvingen overgeslagen.\n";
        return;
    }
    Connection connection;
    logInAsAdmin(connection, admin);
    execute(connection, useWordDatabase());
    ConnectionSession session(connection);
    try {
        // WordNet and the places' regions read English through it.
        const ForeignDutch dictionary = readForeignDutch(places.dictionaries, "eng");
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
        // The German thesaurus says nothing in Dutch without the German dictionaries.
        const ForeignDutch german = haveThesaurus ? readForeignDutch(places.dictionaries, "deu") : ForeignDutch();
        if (!haveThesaurus)
            out << "Geen Duitse thesaurus " << places.thesaurus << " (pakket mythes-de); die bron overgeslagen.\n";
        else if (german.pairs() == 0)
            out << "Geen woordenboeken Duits-Nederlands in " << places.dictionaries
                << " (pakketten dict-freedict-deu-nld en dict-freedict-nld-deu); de Duitse thesaurus overgeslagen.\n";
        else
            out << describe(importClueSource(
                       session, thesaurusHints(parseMyThes(readTextFile(places.thesaurus)), german, "openthesaurus", 4, "deu")))
                << "\n";
    } catch (const SetupError&) {
        throw;
    } catch (const std::exception& e) {
        throw SetupError(std::string("Gegevens voor omschrijvingen niet ingelezen: ") + e.what());
    }
}

int runClueData(const CommandLine& line, std::ostream& out)
{
    importClueData(AdminOptions::from(line), ClueDataPlaces::from(line), true, out);
    return 0;
}

} // namespace kv::setup
