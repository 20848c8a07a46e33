// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "db/statement.h"

// The statements the setup tool fills the extended search's tables with
// (engine/schema.h), on a session whose database is "kv".
namespace kv {

// A table made as schema ("CREATE TABLE IF NOT EXISTS <table> (...") makes
// it, under another name that must not exist yet: for building a table
// beside the one in use and swapping it in, so a reader never sees it half
// built and a stopped build leaves the one in use.
Statement createTableNamed(const char* schema, std::string_view table, std::string_view name);

// Meanings and translations ("betekenissen").
std::vector<Statement> createMeaningTables();
// The meaning tables built anew: as <table>_nieuw, then swapped in.
Statement dropSpareMeaningTables();
std::vector<Statement> createNewMeaningTables();
Statement swapInNewMeaningTables();
Statement dropOldMeaningTables();
// Rows of woord, nr, tekst; and of woord, taal, vertaling: what is there.
Statement allMeaningLines();
Statement countMeaningTokens();
Statement allTranslations();
// Into the table named, as made by createMeaningTables or, with "_nieuw"
// after its name, createNewMeaningTables.
Statement insertMeaningsHead(std::string_view table = "betekenis");
Statement meaningRow(std::string_view word, unsigned nr, std::string_view text);
Statement insertTokensHead(std::string_view table = "betekenis_woord");
Statement tokenRow(std::string_view token, std::string_view word, unsigned nr);
Statement insertTranslationsHead(std::string_view table = "vertaling");
Statement translationRow(std::string_view word, std::string_view language, std::string_view translation);

// Counts and the search table ("gangbaarheid"). The counts' table; the
// search table only ever comes whole (createNewSearchTable, swapped in).
Statement createCountTable();
// One row: the width and character set of the counts' source column.
Statement countSourceColumn();
// The source column widened as CountTableSchema makes it.
Statement widenCountSource();
// One row: whether zoekvorm is there (1 or 0).
Statement searchTableExists();
// One row: how many counts source gave, locked until the transaction ends.
Statement countsOfSource(std::string_view source);
Statement deleteCounts(std::string_view source);
Statement insertCountsHead();
Statement countRow(std::string_view source, std::string_view form, std::uint32_t count);
// Rows of woord: every word of kvls the search table gets a row for.
Statement wordsToForm();
// Rows of vorm, the sum of its counts.
Statement countsPerForm();
// The search table is built as zoekvorm_nieuw beside the one in use, then
// swapped in: a search never sees it half built.
Statement dropSpareSearchTables();
Statement createNewSearchTable();
Statement insertNewSearchFormsHead();
// With a table in use, the swap; without one (a first build), the rename.
Statement swapInNewSearchTable(bool replacing);
Statement dropOldSearchTable();
// While the build reads kvls and the queue's last entry, no write to kvls.
Statement lockWordsForReading();
Statement unlockTables();

// The analysed word forms (woordvorm), replaced whole.
Statement createWordFormTable();
Statement deleteWordForms();
Statement insertWordFormsHead();
Statement wordFormRow(std::string_view form, std::string_view lemma, std::string_view wordClass, std::string_view inflection);
// Rows of woord: what the analyser is asked about, the word table's words
// and the words of the meaning lines.
Statement wordsToAnalyse(bool withMeaningWords);

// The clue search's own data ("omschrijvingen"), one source at a time.
std::vector<Statement> createClueTables();
// Rows of one count: the rows a source has in aanwijzing and in uitleg.
Statement countClueHints(std::string_view source);
Statement countClueLines(std::string_view source);
// At most limit rows of the source (0: all), so that a large source goes in
// statements that each end well within the connection's read time-out.
Statement deleteClueHints(std::string_view source, std::size_t limit = 0);
Statement deleteClueLines(std::string_view source);
Statement insertClueLinesHead();
Statement clueLineRow(unsigned id, std::string_view source, std::string_view language, std::string_view text);
Statement insertClueHintsHead();
// form and boxes are the answer's search forms (zoekvorm.vorm, .vakvorm).
struct ClueHintRow {
    std::string_view token;
    unsigned letters = 0;
    std::string_view form;
    unsigned boxCount = 0;
    std::string_view boxes;
    std::string_view word;
    unsigned kind = 0;
    unsigned weight = 0;
    unsigned line = 0;
};
Statement clueHintRow(const ClueHintRow& row, std::string_view source);

} // namespace kv
