// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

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
// The columns of the key "woord" on kv.kvls, in order; no rows without it.
Statement wordKeyColumns();
// The key "woord" made as WordKeyColumns says, replacing one there is.
Statement rebuildWordKey(bool replace);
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
