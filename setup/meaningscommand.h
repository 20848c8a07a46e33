// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>

namespace kv::setup {

struct AdminOptions;

// Where Debian's dict-freedict-nld-* packages put their dictionaries.
inline constexpr const char* DictionaryDir = "/usr/share/dictd";

// Imports the meanings and translations of the Dutch dictionaries in dir.
// Without any: a SetupError when required, else a line on out and nothing
// else (the word search works without them).
void importDictionaries(const AdminOptions& admin, const std::string& dir, bool required, std::ostream& out);

} // namespace kv::setup
