// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "db/statement.h"

// The statements the setup tool fills the extended search's tables with
// (engine/schema.h), on a session whose database is "kv".
namespace kv {

// Meanings and translations ("betekenissen").
std::vector<Statement> createMeaningTables();
// Rows of woord, nr, tekst; and of woord, taal, vertaling: what is there.
Statement allMeaningLines();
Statement allTranslations();
Statement insertMeaningsHead();
Statement meaningRow(std::string_view word, unsigned nr, std::string_view text);
Statement insertTokensHead();
Statement tokenRow(std::string_view token, std::string_view word, unsigned nr);
Statement insertTranslationsHead();
Statement translationRow(std::string_view word, std::string_view language, std::string_view translation);

// Counts and the search table ("gangbaarheid").
std::vector<Statement> createSearchTables();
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
Statement swapInNewSearchTable();
Statement dropOldSearchTable();

// The clue search's own data ("omschrijvingen"), one source at a time.
std::vector<Statement> createClueTables();
// Rows of one count: the rows a source has in aanwijzing and in uitleg.
Statement countClueHints(std::string_view source);
Statement countClueLines(std::string_view source);
Statement deleteClueHints(std::string_view source);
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
