// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kv {

// The tables of the extended search, beside the word table. Words compare
// like kvls.woord (without regard to case and accents) where they are looked
// up by a word of kvls; the search forms compare byte for byte.

// Meanings and translations (the setup tool's "betekenissen").
//   betekenis        one line of a word's meaning, numbered per word
//   betekenis_woord  every search word (searchTokens) of each meaning line
//   vertaling        a word's translations, per language ("eng", "spa", ...)
// Each has a primary key of its own, "id", as a replicated server (Galera)
// wants of every table; invisible, so a row is still its three values.
inline constexpr const char* MeaningTableSchemas[] = {
    "CREATE TABLE IF NOT EXISTS betekenis ("
    "id INT UNSIGNED NOT NULL AUTO_INCREMENT INVISIBLE PRIMARY KEY, "
    "woord VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "nr SMALLINT UNSIGNED NOT NULL, "
    "tekst VARCHAR(1000) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "KEY woord (woord, nr)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci",
    // The key holds every column: a clue word is one range read of the index.
    "CREATE TABLE IF NOT EXISTS betekenis_woord ("
    "id INT UNSIGNED NOT NULL AUTO_INCREMENT INVISIBLE PRIMARY KEY, "
    "token VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "woord VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "nr SMALLINT UNSIGNED NOT NULL, "
    "KEY token (token, woord, nr)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci",
    "CREATE TABLE IF NOT EXISTS vertaling ("
    "id INT UNSIGNED NOT NULL AUTO_INCREMENT INVISIBLE PRIMARY KEY, "
    "woord VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "taal CHAR(3) CHARACTER SET ascii NOT NULL, "
    "vertaling VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "KEY woord (woord, taal, vertaling), "
    "KEY vertaling (taal, vertaling, woord)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci",
};

// The search table (the setup tool's "gangbaarheid"): one row per word of
// kvls with the forms of SearchForms and how common the word is. Every key
// starts with a length, so a pattern reads only the words of its length, and
// of those only the range its first (or, through the reversed forms, its
// last) letters fix. Each key holds the columns a search returns: no row is
// looked up.
//   zoekvorm      the search forms; "aantal" is the word's count in the
//                 corpus (0: none), copied from gangbaarheid
//   gangbaarheid  the counts per source, per form (countForm)
// The setup builds zoekvorm under another name and renames it: a table of
// that name is always whole (engine/searchtable.h).
inline constexpr const char* SearchFormTableSchema =
    "CREATE TABLE IF NOT EXISTS zoekvorm ("
    "id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, "
    "woord VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "vorm VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
    "omgekeerd VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
    "vakvorm VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
    "vakomgekeerd VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
    "sleutel VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
    "lengte TINYINT UNSIGNED NOT NULL, "
    "vakjes TINYINT UNSIGNED NOT NULL, "
    "aantal INT UNSIGNED NOT NULL DEFAULT 0, "
    "KEY vorm (lengte, vorm, aantal, woord), "
    "KEY omgekeerd (lengte, omgekeerd, vorm, aantal, woord), "
    "KEY vakvorm (vakjes, vakvorm, vorm, aantal, woord), "
    "KEY vakomgekeerd (vakjes, vakomgekeerd, vorm, aantal, woord), "
    "KEY sleutel (lengte, sleutel, vorm, aantal, woord), "
    "KEY woord (woord)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin";

// bron is the lexicon's file name, which may be as long and hold any
// letters a file name may.
inline constexpr const char* CountTableSchema = "CREATE TABLE IF NOT EXISTS gangbaarheid ("
                                                "bron VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
                                                "vorm VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, "
                                                "aantal INT UNSIGNED NOT NULL, "
                                                "PRIMARY KEY (vorm, bron)"
                                                ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin";
// The source column as CountTableSchema makes it; tables made before took
// only short ASCII file names.
inline constexpr const char* CountSourceColumn = "bron VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL";

inline constexpr const char* WordSearchTableSchemas[] = {SearchFormTableSchema, CountTableSchema};

// The words whose search-table rows are due (engine/searchtable.h).
inline constexpr const char* SearchQueueSchema = "CREATE TABLE IF NOT EXISTS zoekvorm_wachtrij ("
                                                 "id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, "
                                                 "woord VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NULL"
                                                 ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci";

// The columns of zoekvorm a row is inserted with, in the order of searchFormRow.
inline constexpr const char* SearchFormColumns =
    "(woord, vorm, omgekeerd, vakvorm, vakomgekeerd, sleutel, lengte, vakjes, aantal)";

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
    // A Galera cluster takes no table without a primary key; none is natural here.
    "id INT UNSIGNED NOT NULL AUTO_INCREMENT INVISIBLE PRIMARY KEY, "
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

// Dutch word forms as a morphological analyser reads them (the setup's
// "omschrijvingen", from apertium's Dutch analyser): per form each lemma it
// may have, its word class ("n", "vblex", "adj", "pr", ...) and its
// inflection ("pl", "past", "pp", "comp", ...; "" for a lemma itself). Read
// by form for a clue's words and by lemma for an answer's forms.
inline constexpr const char* WordFormTableSchema =
    "CREATE TABLE IF NOT EXISTS woordvorm ("
    "id INT UNSIGNED NOT NULL AUTO_INCREMENT INVISIBLE PRIMARY KEY, "
    "vorm VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "lemma VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci NOT NULL, "
    "klasse VARCHAR(8) CHARACTER SET ascii NOT NULL, "
    "buiging VARCHAR(8) CHARACTER SET ascii NOT NULL, "
    "KEY vorm (vorm, lemma, klasse, buiging), "
    "KEY lemma (lemma, klasse, buiging, vorm)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci";

// How a clue word points at an answer; stored in aanwijzing.soort.
enum class ClueHintKind : unsigned char {
    Synonym = 1, // shares a sense with it
    Category = 2, // names a class it belongs to ("muziekinstrument" for HARP)
    Whole = 3, // names what it is part of ("Kenia" for NAIROBI)
    Gloss = 4, // a word of its description
    Place = 5, // the province or country of a place
    Abbreviation = 6, // "afkorting": the answer is an abbreviation
    WordClass = 7, // names its word class ("voorzetsel" for MET)
};

// uitleg.id is the source's number times this plus the line's own number,
// so a source's lines are replaced without touching another's.
inline constexpr unsigned ClueSourceStride = 100000000u;

} // namespace kv
