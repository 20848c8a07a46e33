// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tablefill.h"

#include <string>

#include "engine/schema.h"

namespace kv {

namespace {

template <std::size_t N> std::vector<Statement> statements(const char* const (&texts)[N])
{
    std::vector<Statement> all;
    for (const char* text : texts)
        all.emplace_back(text);
    return all;
}

} // namespace

std::vector<Statement> createMeaningTables()
{
    return statements(MeaningTableSchemas);
}

Statement allMeaningLines()
{
    return Statement("SELECT woord, nr, tekst FROM betekenis");
}

Statement allTranslations()
{
    return Statement("SELECT woord, taal, vertaling FROM vertaling");
}

Statement insertMeaningsHead()
{
    return Statement("INSERT INTO betekenis (woord, nr, tekst) VALUES ");
}

Statement meaningRow(std::string_view word, unsigned nr, std::string_view text)
{
    return Statement("(").value(word).sql("," + std::to_string(nr) + ",").value(text).sql(")");
}

Statement insertTokensHead()
{
    return Statement("INSERT INTO betekenis_woord (token, woord, nr) VALUES ");
}

Statement tokenRow(std::string_view token, std::string_view word, unsigned nr)
{
    return Statement("(").value(token).sql(",").value(word).sql("," + std::to_string(nr) + ")");
}

Statement insertTranslationsHead()
{
    return Statement("INSERT INTO vertaling (woord, taal, vertaling) VALUES ");
}

Statement translationRow(std::string_view word, std::string_view language, std::string_view translation)
{
    return Statement("(").value(word).sql(",").value(language).sql(",").value(translation).sql(")");
}

std::vector<Statement> createSearchTables()
{
    return statements(WordSearchTableSchemas);
}

Statement deleteCounts(std::string_view source)
{
    return Statement("DELETE FROM gangbaarheid WHERE bron = ").value(source);
}

Statement insertCountsHead()
{
    return Statement("INSERT INTO gangbaarheid (bron, vorm, aantal) VALUES ");
}

Statement countRow(std::string_view source, std::string_view form, std::uint32_t count)
{
    return Statement("(").value(source).sql(",").value(form).sql("," + std::to_string(count) + ")");
}

Statement wordsToForm()
{
    return Statement("SELECT woord FROM kvls WHERE woord IS NOT NULL AND woord <> ''");
}

Statement countsPerForm()
{
    return Statement("SELECT vorm, SUM(aantal) FROM gangbaarheid GROUP BY vorm");
}

Statement dropSpareSearchTables()
{
    return Statement("DROP TABLE IF EXISTS zoekvorm_nieuw, zoekvorm_oud");
}

Statement createNewSearchTable()
{
    return Statement("CREATE TABLE zoekvorm_nieuw LIKE zoekvorm");
}

Statement insertNewSearchFormsHead()
{
    return Statement(std::string("INSERT INTO zoekvorm_nieuw ") + SearchFormColumns + " VALUES ");
}

Statement swapInNewSearchTable()
{
    return Statement("RENAME TABLE zoekvorm TO zoekvorm_oud, zoekvorm_nieuw TO zoekvorm");
}

Statement dropOldSearchTable()
{
    return Statement("DROP TABLE zoekvorm_oud");
}

std::vector<Statement> createClueTables()
{
    return statements(ClueTableSchemas);
}

Statement countClueHints(std::string_view source)
{
    return Statement("SELECT COUNT(*) FROM aanwijzing WHERE bron = ").value(source);
}

Statement countClueLines(std::string_view source)
{
    return Statement("SELECT COUNT(*) FROM uitleg WHERE bron = ").value(source);
}

Statement deleteClueHints(std::string_view source)
{
    return Statement("DELETE FROM aanwijzing WHERE bron = ").value(source);
}

Statement deleteClueLines(std::string_view source)
{
    return Statement("DELETE FROM uitleg WHERE bron = ").value(source);
}

Statement insertClueLinesHead()
{
    return Statement("INSERT INTO uitleg (id, bron, taal, tekst) VALUES ");
}

Statement clueLineRow(unsigned id, std::string_view source, std::string_view language, std::string_view text)
{
    return Statement("(" + std::to_string(id) + ",").value(source).sql(",").value(language).sql(",").value(text).sql(")");
}

Statement insertClueHintsHead()
{
    return Statement(
        "INSERT INTO aanwijzing (token, lengte, vorm, vakjes, vakvorm, woord, soort, gewicht, uitleg, bron) VALUES ");
}

Statement clueHintRow(const ClueHintRow& r, std::string_view source)
{
    return Statement("(")
        .value(r.token)
        .sql("," + std::to_string(r.letters) + ",")
        .value(r.form)
        .sql("," + std::to_string(r.boxCount) + ",")
        .value(r.boxes)
        .sql(",")
        .value(r.word)
        .sql("," + std::to_string(r.kind) + "," + std::to_string(r.weight) + "," + std::to_string(r.line) + ",")
        .value(source)
        .sql(")");
}

} // namespace kv
