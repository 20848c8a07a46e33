// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kv {

// The database the word table lives in.
inline constexpr const char* DatabaseName = "kv";

// The word table as the program expects it; the test servers and the setup
// tool create it from this one text. "woord" compares without regard to case
// and accents, so a pattern "IDEEEN" also finds "ideeën"; "lengte" and
// "veld3".."veld7" hold texts such as '5' and 'null'.
//
// The index on "woord" holds every column, so a search reads the index
// alone, in its order: no lookup of each row, and no sort even when the
// pattern starts with a wildcard and the whole index is read. "woord" cannot
// be the clustered primary key instead: the table keeps words that differ
// only in case or accents ("Bob", "bob"), which its collation counts as equal.
//
// Three invisible columns, which SELECT * and INSERT INTO kvls VALUES (…)
// do not see. "id" is the primary key a replicated server (Galera) needs to
// find a row again, and it orders words the collation counts as equal the
// same way on every server. "exact" is the word byte for byte, unique: the
// same word stored twice, also by two maintainers at one moment on two
// servers of a cluster, is refused. An earlier table may hold a word twice;
// "dubbel" marks the extra copies, which the key leaves out.
inline constexpr const char* WordTableSchema = "CREATE TABLE kvls ("
                                               "woord VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NULL, "
                                               "lengte VARCHAR(3) NULL, "
                                               "veld3 VARCHAR(50) NULL, "
                                               "veld4 VARCHAR(50) NULL, "
                                               "veld5 VARCHAR(50) NULL, "
                                               "veld6 VARCHAR(50) NULL, "
                                               "veld7 VARCHAR(50) NULL, "
                                               "id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT INVISIBLE, "
                                               "dubbel BOOL NOT NULL DEFAULT 0 INVISIBLE, "
                                               "exact VARBINARY(255) AS (IF(dubbel, NULL, woord)) VIRTUAL INVISIBLE, "
                                               "PRIMARY KEY (id), "
                                               "UNIQUE KEY exact (exact), "
                                               "KEY woord (woord, lengte, veld3, veld4, veld5, veld6, veld7)"
                                               ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci";

// The width of "woord": no word, and so no pattern, is longer.
inline constexpr int LongestWord = 10;

// The columns of the key "woord" above, in order. Setups before it made
// KEY woord (woord).
inline constexpr const char* WordKeyColumns[] = {"woord", "lengte", "veld3", "veld4", "veld5", "veld6", "veld7"};

} // namespace kv
