// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/coredumps.h"

#ifndef _WIN32
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace kv {

bool disableCoreDumps()
{
#ifdef _WIN32
    // Windows keeps no dump of a crashed program unless its error reporting
    // is set up to; nothing here keeps the user's other processes out of its
    // memory as Linux's not-dumpable flag does, so this cannot say both.
    return false;
#else
    const rlimit none{0, 0};
    const bool noCore = ::setrlimit(RLIMIT_CORE, &none) == 0;
    // Not dumpable also keeps a core-dump handler (systemd-coredump, apport),
    // which ignores the limit, from getting the memory, and closes ptrace and
    // /proc/<pid>/mem to other processes of the user.
    const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return noCore && notDumpable;
#endif
}

} // namespace kv
