// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/machinehive.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "platform/hivefile.h"
#include "platform/machineregistry.h"
#include "setup/commandline.h"
#include "setup/configurationfile.h"
#include "setup/setuperror.h"

namespace kv::setup {

namespace {

// Ends the command with a SetupError naming the path and the system's text for error, the errno of
// the mkdir or chmod that failed.
[[noreturn]] void fail(const std::filesystem::path& path, int error)
{
    throw SetupError("'" + path.string() + "' kan niet leesbaar voor alle gebruikers worden gemaakt (" + std::strerror(error) +
                     ").");
}

} // namespace

// The --owner check comes only after --machine is seen: without --machine, --owner goes on to
// hiveFrom untouched.
std::filesystem::path hiveFor(const CommandLine& line)
{
    if (!line.has("machine"))
        return hiveFrom(line);
    if (line.get("owner"))
        throw UsageError("--machine en --owner gaan niet samen: de configuratie van de computer is van root.");
    return line.get("hive") ? hiveFrom(line) : machineHivePath();
}

bool writeMachineConfiguration(const std::filesystem::path& path, const std::string& n, const StoredConnection& connection,
                               bool replace)
{
    // Folders made here are for everyone to enter; a user's hive gets
    // private ones instead.
    const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    // Walks the folder one component at a time, "/etc/kwisvinder" as "/", "/etc",
    // "/etc/kwisvinder"; folders that already exist keep their mode, and only folders made here
    // are set to 0755.
    std::filesystem::path prefix;
    for (const auto& part : folder) {
        prefix /= part;
        if (::mkdir(prefix.c_str(), 0755) == 0) {
            // Whatever the umask says.
            if (::chmod(prefix.c_str(), 0755) != 0)
                fail(prefix, errno);
        } else if (errno != EEXIST) {
            fail(prefix, errno);
        }
    }
    const bool changed = HiveFile(path).update(
        [&](Hive& hive) { return replace ? setConfiguration(hive, n, connection) : addConfiguration(hive, n, connection); },
        true);
    // Runs even when update changed nothing, so a file left with a narrower mode is opened up
    // again.
    if (::chmod(path.c_str(), 0644) != 0)
        fail(path, errno);
    return changed;
}

bool writeComputerTlsRule(const std::filesystem::path& path, const std::string& caFile)
{
    // No folders are made here, unlike writeMachineConfiguration; the file is set to 0644
    // afterwards whether or not it changed.
    const bool changed = HiveFile(path).update([&](Hive& hive) { return setComputerTlsRule(hive, caFile); }, true);
    if (::chmod(path.c_str(), 0644) != 0)
        fail(path, errno);
    return changed;
}

} // namespace kv::setup
