// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/coredumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace kv {

bool disableCoreDumps()
{
    const rlimit none{0, 0};
    const bool noCore = ::setrlimit(RLIMIT_CORE, &none) == 0;
    // Not dumpable also keeps a core-dump handler (systemd-coredump, apport),
    // which ignores the limit, from getting the memory, and closes ptrace and
    // /proc/<pid>/mem to other processes of the user.
    const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return noCore && notDumpable;
}

} // namespace kv
