// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>

#include "setup/meaningsimport.h"

namespace kv::setup {

struct AdminOptions;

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
// are counted in bad.
struct LexiconCounts {
    std::unordered_map<std::string, std::uint32_t> counts;
    std::size_t lines = 0;
    std::size_t bad = 0;
};
LexiconCounts readLexicon(const std::string& path);

struct CommonnessCounts {
    std::string source;
    std::size_t lines = 0; // word forms read
    std::size_t forms = 0; // folded forms stored
    std::size_t bad = 0;
};

// Creates the tables of the extended search when missing and replaces the
// counts of this source, in one transaction: a second run stores the same.
CommonnessCounts importCommonness(SqlSession& session, const std::string& source, const std::string& path);

struct SearchFormCounts {
    std::size_t words = 0; // rows of zoekvorm
    std::size_t counted = 0; // of them with a count
};

// Builds zoekvorm again from kvls and the stored counts, beside the one in
// use, and swaps it in: searches see the old table or the new one.
SearchFormCounts buildSearchForms(SqlSession& session);

// The command: counts from lexicon (empty: installedLexicon()), then the
// search table. Without a lexicon: a SetupError when required, else a line
// on out and the search table alone.
void setUpWordSearch(const AdminOptions& admin, const std::string& lexicon, bool required, std::ostream& out);

} // namespace kv::setup
