// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

#include "setup/cluehints.h"

namespace kv::setup {

class SqlSession;

struct ClueImportCounts {
    std::string name;
    std::size_t hints = 0; // rows of aanwijzing stored
    std::size_t lines = 0; // rows of uitleg stored
    std::size_t replaced = 0; // rows of this source there before (both tables)
};

// Creates the clue tables when missing and replaces the rows of source.name
// with source's, in one transaction: a failure leaves the earlier rows, and
// a second run stores the same.
ClueImportCounts importClueSource(SqlSession& session, const ClueDataSource& source);

// "wordnet: 123.456 aanwijzingen, 7.890 uitlegregels (123.456 vervangen)."
std::string describe(const ClueImportCounts& counts);

} // namespace kv::setup
