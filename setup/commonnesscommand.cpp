// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/commonness.h"
#include "setup/server.h"

namespace kv::setup {

// Reads the admin login from the command line, takes the setup lock, and then builds the word
// search from the given or installed lexicon.
int runCommonness(const CommandLine& line, std::ostream& out)
{
    const AdminOptions admin = AdminOptions::from(line);
    // The lock lives until the function returns, so the whole import runs while it is held.
    const SetupLock lock(admin, out);
    setUpWordSearch(admin, line.get("lexicon").value_or(""), true, line.has("allow-fewer"), out);
    return 0;
}

} // namespace kv::setup
