// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/statement.h"

// Every statement on the word table and its database, built without a
// connection: the main window's search, the add, what settles a lost add,
// and what the setup tool sends to make, convert and fill the table.
namespace kv {

// The LIKE pattern of a search: the letters of boxes 1..10 (UTF-8, each empty
// or one character) joined with a blank for each empty box, cut to the first
// letterCount characters, every blank then replaced by "_".
std::string searchPattern(const std::array<std::string, 10>& letters, int letterCount);

// A pattern made safe for a quoted LIKE literal after SQL escaping: a
// backslash (LIKE's escape character) is doubled so it matches itself; "%"
// and "_" keep their wildcard meaning.
std::string likeLiteral(std::string_view pattern);

// "SELECT * FROM kvls WHERE woord LIKE '<pattern>' ORDER BY woord;", the
// pattern as likeLiteral makes it.
Statement searchStatement(std::string_view pattern);

// "INSERT INTO kvls VALUES ('<word>','<length>','null','null','null','null','null');"
Statement insertStatement(std::string_view word, std::string_view length);

// After an add whose answer was lost: ends that connection on the server,
// says whether it is still there, and counts the word as typed (case and
// accents included).
Statement killConnection(unsigned long threadId);
Statement connectionStillThere(unsigned long threadId);
Statement countStoredWord(std::string_view word);

// The word as listed, in place: "a".."z" become "A".."Z", every other byte stays.
void upperAsciiInPlace(std::span<char> text);

// Number of characters (not bytes) in UTF-8 text.
int characterCount(std::string_view utf8);

// For the setup tool, as the server's administrator.
// Database "kv" when missing, and working in it.
Statement createWordDatabase();
Statement useWordDatabase();
// Table kvls as WordTableSchema makes it.
Statement createWordTable();
// Whether kv.kvls exists: one row with its count of tables (0 or 1).
Statement wordTableExists();
// The column names of kv.kvls, in order.
Statement wordTableColumns();
// The columns of key on kv.kvls ("woord", "exact", "PRIMARY"), in order; no
// rows without it.
Statement wordKeyColumns(std::string_view key = "woord");
// The key "woord" made as WordKeyColumns says, replacing one there is.
Statement rebuildWordKey(bool replace);

// Converting an earlier table to WordTableSchema's layout.
// One ALTER TABLE: the invisible columns and the primary key (withId), and
// the key "woord" (rebuildKey, replacing one there is: replaceKey).
Statement alterWordTable(bool withId, bool rebuildKey, bool replaceKey);
// Marks every copy of a word (byte for byte) after its first as "dubbel".
Statement markRepeatedWords();
Statement addExactKey();
// One row: how many words are marked "dubbel".
Statement countRepeatedWords();
// The rows copied into a new table of today's layout, numbered in an order
// every server of a cluster sees alike, which then takes the table's place;
// a word stored meanwhile comes along. In this order.
std::vector<Statement> copyWordTable();
// One row (name, value) on a server of a Galera cluster, none elsewhere.
Statement clusterSwitch();
// One row: the number of rows of kv.kvls.
Statement countWords();
// Every word of kv.kvls, locked against other writers until the transaction ends.
Statement lockedWords();
// The head of a multi-row INSERT into kv.kvls and the row of one word.
Statement insertWordsHead();
Statement wordRow(std::string_view word, int length);

// A session whose values must fit: strict mode added to the server's.
Statement strictSession();
// A session that waits at most seconds for a lock another holds.
Statement lockWaitsAtMost(int seconds);
Statement startTransaction();
Statement commit();
Statement rollback();

} // namespace kv
