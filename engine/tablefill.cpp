// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tablefill.h"

#include <stdexcept>
#include <string>

#include "engine/schema.h"

namespace kv {

namespace {

// N is taken from the array itself; this makes one Statement per text, in array order.
template <std::size_t N> std::vector<Statement> statements(const char* const (&texts)[N])
{
    std::vector<Statement> all;
    for (const char* text : texts)
        all.emplace_back(text);
    return all;
}

// The tables "betekenissen" builds, in the order of MeaningTableSchemas.
constexpr const char* MeaningTables[] = {"betekenis", "betekenis_woord", "vertaling"};

// "a_nieuw, b_nieuw, ..." or "a TO a_oud, a_nieuw TO a, ...": each table of
// MeaningTables as part makes it.
template <typename Part> std::string eachMeaningTable(Part part)
{
    // Joins part's text for each table with ", ". For example, a part that appends "_oud" gives
    // "betekenis_oud, betekenis_woord_oud, vertaling_oud".
    std::string list;
    for (const char* table : MeaningTables)
        list += (list.empty() ? "" : ", ") + part(std::string(table));
    return list;
}

} // namespace

Statement createTableNamed(const char* schema, std::string_view table, std::string_view name)
{
    const std::string sql = schema;
    const std::string head = "CREATE TABLE IF NOT EXISTS " + std::string(table) + " (";
    // The schema must begin exactly with the head; any other text throws std::logic_error rather
    // than producing wrong SQL.
    if (sql.compare(0, head.size(), head) != 0)
        throw std::logic_error("unexpected schema of " + std::string(table));
    // Without IF NOT EXISTS, so a table left under that name makes the statement fail; the
    // drop-spare statements clear such tables first. For example, the zoekvorm schema with name
    // zoekvorm_nieuw becomes "CREATE TABLE zoekvorm_nieuw (" followed by the same columns.
    return Statement("CREATE TABLE " + std::string(name) + " (" + sql.substr(head.size()));
}

std::vector<Statement> createMeaningTables()
{
    return statements(MeaningTableSchemas);
}

Statement dropSpareMeaningTables()
{
    // Clears both the _nieuw and _oud copies left by a stopped build. IF EXISTS lets this run when
    // neither is there.
    return Statement("DROP TABLE IF EXISTS " +
                     eachMeaningTable([](const std::string& t) { return t + "_nieuw, " + t + "_oud"; }));
}

std::vector<Statement> createNewMeaningTables()
{
    std::vector<Statement> all;
    // Pairs schema i with table i, so the two arrays must keep the same order; a mismatch throws
    // from createTableNamed.
    for (std::size_t i = 0; i < std::size(MeaningTables); ++i)
        all.push_back(createTableNamed(MeaningTableSchemas[i], MeaningTables[i], std::string(MeaningTables[i]) + "_nieuw"));
    return all;
}

Statement swapInNewMeaningTables()
{
    // All three tables are handled in one RENAME. Each current table moves to _oud before its
    // _nieuw copy takes the name, as in "betekenis TO betekenis_oud, betekenis_nieuw TO
    // betekenis".
    return Statement("RENAME TABLE " +
                     eachMeaningTable([](const std::string& t) { return t + " TO " + t + "_oud, " + t + "_nieuw TO " + t; }));
}

Statement dropOldMeaningTables()
{
    // Without IF EXISTS, this fails when a swap has not left the _oud tables.
    return Statement("DROP TABLE " + eachMeaningTable([](const std::string& t) { return t + "_oud"; }));
}

Statement allMeaningLines()
{
    return Statement("SELECT woord, nr, tekst FROM betekenis");
}

Statement countMeaningTokens()
{
    return Statement("SELECT COUNT(*) FROM betekenis_woord");
}

Statement allTranslations()
{
    return Statement("SELECT woord, taal, vertaling FROM vertaling");
}

Statement insertMeaningsHead(std::string_view table)
{
    return Statement("INSERT INTO " + std::string(table) + " (woord, nr, tekst) VALUES ");
}

Statement meaningRow(std::string_view word, unsigned nr, std::string_view text)
{
    // The word and text are quoted through value(); nr is written as plain digits.
    return Statement("(").value(word).sql("," + std::to_string(nr) + ",").value(text).sql(")");
}

Statement insertTokensHead(std::string_view table)
{
    return Statement("INSERT INTO " + std::string(table) + " (token, woord, nr) VALUES ");
}

Statement tokenRow(std::string_view token, std::string_view word, unsigned nr)
{
    return Statement("(").value(token).sql(",").value(word).sql("," + std::to_string(nr) + ")");
}

Statement insertTranslationsHead(std::string_view table)
{
    return Statement("INSERT INTO " + std::string(table) + " (woord, taal, vertaling) VALUES ");
}

Statement translationRow(std::string_view word, std::string_view language, std::string_view translation)
{
    return Statement("(").value(word).sql(",").value(language).sql(",").value(translation).sql(")");
}

Statement createCountTable()
{
    return Statement(CountTableSchema);
}

Statement countSourceColumn()
{
    return Statement("SELECT CHARACTER_MAXIMUM_LENGTH, CHARACTER_SET_NAME FROM information_schema.COLUMNS "
                     "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'gangbaarheid' AND COLUMN_NAME = 'bron'");
}

Statement widenCountSource()
{
    return Statement(std::string("ALTER TABLE gangbaarheid MODIFY ") + CountSourceColumn);
}

Statement searchTableExists()
{
    // The name is unique within the current database, so the count is 1 or 0.
    return Statement("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                     "TABLE_NAME = 'zoekvorm'");
}

Statement countsOfSource(std::string_view source)
{
    // FOR UPDATE keeps these rows locked only inside an open transaction.
    return Statement("SELECT COUNT(*) FROM gangbaarheid WHERE bron = ").value(source).sql(" FOR UPDATE");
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
    // Leaves out NULL and empty words, as the catch-up skips them too.
    return Statement("SELECT woord FROM kvls WHERE woord IS NOT NULL AND woord <> ''");
}

Statement countsPerForm()
{
    // Sums the counts of all sources per form, the same sum the catch-up takes per count form.
    return Statement("SELECT vorm, SUM(aantal) FROM gangbaarheid GROUP BY vorm");
}

Statement dropSpareSearchTables()
{
    return Statement("DROP TABLE IF EXISTS zoekvorm_nieuw, zoekvorm_oud");
}

Statement createNewSearchTable()
{
    return createTableNamed(SearchFormTableSchema, "zoekvorm", "zoekvorm_nieuw");
}

Statement insertNewSearchFormsHead()
{
    return Statement(std::string("INSERT INTO zoekvorm_nieuw ") + SearchFormColumns + " VALUES ");
}

Statement swapInNewSearchTable(bool replacing)
{
    // Renaming zoekvorm fails when it does not exist, so a first build renames only the new table.
    return Statement(replacing ? "RENAME TABLE zoekvorm TO zoekvorm_oud, zoekvorm_nieuw TO zoekvorm"
                               : "RENAME TABLE zoekvorm_nieuw TO zoekvorm");
}

Statement dropOldSearchTable()
{
    // IF EXISTS, because a first build leaves no zoekvorm_oud.
    return Statement("DROP TABLE IF EXISTS zoekvorm_oud");
}

Statement lockWordsForReading()
{
    // With LOCK TABLES, other sessions cannot write to these tables, and this session can reach
    // only the tables it has locked until unlockTables.
    return Statement("LOCK TABLES kvls READ, zoekvorm_wachtrij READ");
}

Statement unlockTables()
{
    return Statement("UNLOCK TABLES");
}

Statement createWordFormTable()
{
    return Statement(WordFormTableSchema);
}

Statement deleteWordForms()
{
    return Statement("DELETE FROM woordvorm");
}

Statement insertWordFormsHead()
{
    return Statement("INSERT INTO woordvorm (vorm, lemma, klasse, buiging) VALUES ");
}

Statement wordFormRow(std::string_view form, std::string_view lemma, std::string_view wordClass, std::string_view inflection)
{
    return Statement("(").value(form).sql(",").value(lemma).sql(",").value(wordClass).sql(",").value(inflection).sql(")");
}

Statement wordsToAnalyse(bool withMeaningWords)
{
    // LOWER and DISTINCT fold case variants into one word. UNION also drops tokens that equal such
    // a word.
    Statement s("SELECT DISTINCT LOWER(woord) FROM kvls WHERE woord IS NOT NULL");
    if (withMeaningWords)
        s.sql(" UNION SELECT DISTINCT token FROM betekenis_woord");
    return s;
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

Statement deleteClueHints(std::string_view source, std::size_t limit)
{
    Statement s = Statement("DELETE FROM aanwijzing WHERE bron = ").value(source);
    // A limit of 0 adds no LIMIT. A limit of 5000 appends " LIMIT 5000", so each call deletes at
    // most that many rows.
    if (limit > 0)
        s.sql(" LIMIT " + std::to_string(limit));
    return s;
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
    // The values follow insertClueHintsHead's column order: letters into lengte, boxCount into
    // vakjes, kind, weight and line into soort, gewicht and uitleg.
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
