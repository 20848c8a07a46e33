// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/commandline.h"
#include "setup/commands.h"
#include "setup/provision.h"
#include "setup/server.h"

namespace kv::setup {

int runDatabase(const CommandLine& line, std::ostream& out)
{
    const AdminOptions admin = AdminOptions::from(line);
    // --user and --password must be given; the account gets full rights on the host taken from the
    // command line.
    setUpDatabase(admin, line.required("user"), line.required("password"), line.has("reset-password"), out, Rights::Full,
                  accountHostFrom(line));
    // Only the next steps are printed here; the table is still empty.
    out << "Vul de tabel met 'kwisvinder-setup import BESTAND' (bijvoorbeeld /usr/share/dict/dutch) en sla de "
           "verbinding op met 'kwisvinder-setup registry'.\n";
    return 0;
}

} // namespace kv::setup
