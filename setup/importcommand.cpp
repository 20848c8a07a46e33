// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/wordimport.h"

namespace kv::setup {

int runImport(const CommandLine& line, std::ostream& out)
{
    const AdminOptions admin = AdminOptions::from(line);
    const std::string path = line.positional().front();
    const std::size_t batch = batchSizeFrom(line);
    // A list that cannot be opened is named before the server is touched.
    checkWordListReadable(path);
    const SetupLock lock(admin, out);
    reportImport(out, path, importWords(admin, path, batch));
    return 0;
}

} // namespace kv::setup
