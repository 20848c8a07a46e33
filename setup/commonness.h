// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>

#include "setup/meaningsimport.h"
#include "setup/server.h"

namespace kv::setup {

// Where the word counts are looked for: the frogdata package's own file, else
// the copy the Debian package ships, else the one scripts/deps.sh takes out
// of frogdata (where the run command's install would put it).
inline constexpr const char* LexiconPaths[] = {
    "/usr/share/frog/nld/Frog.mbt.1.0.lex",
    "/usr/share/kwisvinder/Frog.mbt.1.0.lex",
    "/usr/local/share/kwisvinder/Frog.mbt.1.0.lex",
};
// The first of LexiconPaths that exists, else "".
std::string installedLexicon();

// A lexicon of "count word tags..." lines (Frog's): the counts per
// countForm (the forms of "En" and "en" add up). Lines that are not of that form
// (or longer than any lexicon's line) are counted in bad. Read as it goes,
// a line at a time.
struct LexiconCounts {
    std::unordered_map<std::string, std::uint32_t> counts;
    std::size_t lines = 0;
    std::size_t bad = 0;
    bool endedInLine = false; // the last line has no line break: cut short
};
LexiconCounts readLexicon(const std::string& path);

struct CommonnessCounts {
    std::string source;
    std::size_t lines = 0; // word forms read
    std::size_t forms = 0; // folded forms stored
    std::size_t bad = 0;
};

// The source name of a lexicon: its file name, as UTF-8.
std::string lexiconSource(const std::string& path);

// Creates the tables of the extended search when missing (and widens the
// source column of a table made before it took any file name), then
// replaces the counts of this source, in one transaction: a second run stores
// the same. A lexicon that is plainly no lexicon or incomplete (no counts,
// mostly other lines, cut off inside a line, or less than half the forms this
// source stored before) is a SetupError that keeps the stored counts, unless
// allowFewer (for the last two).
CommonnessCounts importCommonness(SqlSession& session, const std::string& source, const std::string& path,
                                  bool allowFewer = false);

struct SearchFormCounts {
    std::size_t words = 0; // rows of zoekvorm
    std::size_t counted = 0; // of them with a count
};

// The queue of words written to kvls and the triggers that fill it
// (engine/searchtable.h), when missing. Needs the right to make triggers.
void ensureSearchQueue(SqlSession& session);

// Builds zoekvorm again from kvls and the stored counts, beside the one in
// use, with what is written to kvls meanwhile, and swaps it in: searches see
// the old table or the new one, and a stop at any point leaves one of them,
// never one half built (engine/searchtable.h).
SearchFormCounts buildSearchForms(ConnectionSession& session);

// The command: counts from lexicon (empty: installedLexicon()), then the
// search table. Without a lexicon, or with one refused: a SetupError when
// required (nothing changed), else a line on out and the search table alone.
void setUpWordSearch(const AdminOptions& admin, const std::string& lexicon, bool required, bool allowFewer, std::ostream& out);

} // namespace kv::setup
