// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kv {

// The clue search's own data, beside the meanings: per candidate answer the
// Dutch words a crossword clue may use for it, so that a clue is a few range
// reads. Filled by "kwisvinder-setup omschrijvingen", one source at a time.
//   aanwijzing  a clue word (token) that points at an answer (woord), with
//               the answer's length and folded form (vorm, vakvorm: as in
//               zoekvorm) so the pattern is checked inside the key; soort
//               says how they are related (ClueHintKind), gewicht how sure
//               the relation is (1..9), uitleg the meaning line it came from
//   uitleg      meaning lines of those sources (a WordNet gloss, "plaats in
//               Gelderland, Nederland"), in taal ("nld", "eng")
// An answer need not be in kvls: names and abbreviations are listed too.
inline constexpr const char* ClueTableSchemas[] = {
    "CREATE TABLE IF NOT EXISTS aanwijzing ("
    "token VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "lengte TINYINT UNSIGNED NOT NULL, "
    "vorm VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
    "vakjes TINYINT UNSIGNED NOT NULL, "
    "vakvorm VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
    "woord VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "soort TINYINT UNSIGNED NOT NULL, "
    "gewicht TINYINT UNSIGNED NOT NULL, "
    "uitleg INT UNSIGNED NOT NULL, "
    "bron VARCHAR(20) CHARACTER SET ascii NOT NULL, "
    "KEY token (token, lengte, vorm, vakjes, vakvorm, gewicht, soort, woord, uitleg), "
    "KEY bron (bron)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci",
    "CREATE TABLE IF NOT EXISTS uitleg ("
    "id INT UNSIGNED NOT NULL PRIMARY KEY, "
    "bron VARCHAR(20) CHARACTER SET ascii NOT NULL, "
    "taal CHAR(3) CHARACTER SET ascii NOT NULL, "
    "tekst VARCHAR(1000) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "KEY bron (bron)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci",
};

// How a clue word points at an answer; stored in aanwijzing.soort.
enum class ClueHintKind : unsigned char {
    Synonym = 1, // shares a sense with it
    Category = 2, // names a class it belongs to ("muziekinstrument" for HARP)
    Whole = 3, // names what it is part of ("Kenia" for NAIROBI)
    Gloss = 4, // a word of its description
    Place = 5, // the province or country of a place
    Abbreviation = 6, // "afkorting": the answer is an abbreviation
};

// uitleg.id is the source's number times this plus the line's own number,
// so a source's lines are replaced without touching another's.
inline constexpr unsigned ClueSourceStride = 100000000u;

} // namespace kv
