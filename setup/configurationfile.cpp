// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/configurationfile.h"

#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/namedfile.h"
#include "setup/commandline.h"
#include "setup/setuperror.h"

namespace kv::setup {

namespace {

// Runs work while acting as the owner for as long as the ActingAs object lives. A HiveFileError
// passes through unchanged unless an owner was given and the real user is root. In that case it
// becomes a SetupError saying that the owner must be able to read and write both the file and its
// folder.
template <typename Work> auto asOwner(const std::optional<Owner>& owner, Work work)
{
    const ActingAs as(owner);
    try {
        return work();
    } catch (const HiveFileError& e) {
        if (!owner || ::getuid() != 0)
            throw;
        throw SetupError(std::string(e.what()) + "\nDat gebeurt als gebruiker '" + owner->name +
                         "' (--owner): die moet het bestand en de map erboven zelf kunnen lezen en schrijven.");
    }
}

// Text made only of the listed characters is returned as it is. Anything else is put in single
// quotes, and each quote inside is written as '\'' (close, escaped quote, reopen), so it's becomes
// 'it'\''s'.
std::string shellQuoted(const std::string& text)
{
    if (text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+=:,") == std::string::npos)
        return text;
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The program beside this tool: installed (bin/) or in the build tree (app/).
std::string programPath()
{
    // /proc/self/exe points to this tool's own binary. If it cannot be read, the bare name is
    // returned and the shell finds it through PATH.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path dir = self.parent_path();
        for (const auto& candidate : {dir / "kwisvinder", dir.parent_path() / "app" / "kwisvinder"})
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate.string();
    }
    return "kwisvinder";
}

} // namespace

// Only root may name another user; anyone else may only name themselves.
std::optional<Owner> ownerFrom(const CommandLine& line)
{
    const auto name = line.get("owner");
    if (!name)
        return std::nullopt;
    const passwd* pw = ::getpwnam(name->c_str());
    if (!pw)
        throw UsageError("Gebruiker '" + *name + "' (--owner) bestaat niet.");
    if (::geteuid() != 0 && pw->pw_uid != ::geteuid())
        throw UsageError("--owner " + *name + " kan alleen als root.");
    return Owner{*name, pw->pw_uid, pw->pw_gid};
}

std::string caFileFrom(const CommandLine& line, const std::optional<Owner>& owner)
{
    const auto given = line.get("ca");
    if (!given)
        return {};
    if (given->empty())
        throw UsageError("--ca mag niet leeg zijn.");
    // The program reads it wherever it is started from, as the hive's owner.
    std::error_code ec;
    // The path is made absolute against the current folder so that it still holds when the program
    // starts elsewhere. When that fails, the empty NamedFile has no valid fd, and the error shows
    // the reason from ec.
    const std::filesystem::path absolute = std::filesystem::absolute(*given, ec);
    const NamedFile file = ec ? NamedFile{} : openNamedFile(absolute, owner);
    if (!file.fd.valid())
        throw SetupError("CA-bestand '" + *given + "' (--ca) kan niet worden gelezen (" + (ec ? ec.message() : file.reason) +
                         ").");
    return absolute.string();
}

std::string portFrom(const CommandLine& line)
{
    const auto given = line.get("port");
    if (!given)
        return {};
    // The value is capped at 65535 and written back in decimal, so the stored port is a normalised
    // number.
    return std::to_string(parseNumber(*given, "port", 65535));
}

std::filesystem::path hiveFrom(const CommandLine& line)
{
    const auto given = line.get("hive");
    if (given && given->empty())
        throw UsageError("--hive mag niet leeg zijn.");
    return given ? std::filesystem::path(*given) : kv::hivePath();
}

std::optional<Hive> loadHive(const std::filesystem::path& path, const std::optional<Owner>& owner)
{
    // With an owner, or when not root, the hive is read as the owner (or as the caller).
    if (owner || ::geteuid() != 0)
        return asOwner(owner, [&] { return HiveFile(path).load(); });
    // As root for no one in particular, a hive reached through another
    // user's link is read as that user, as any file a user names is.
    const std::vector<SystemUser> users = linkOwners(path);
    if (users.empty())
        return HiveFile(path).load();
    // Root must be able to read the hive as every user who owns a link on the way. The first
    // failure stops the load, and the result of the last read is returned.
    std::optional<Hive> hive;
    for (const SystemUser& user : users) {
        const ActingAs as(user);
        try {
            hive = HiveFile(path).load();
        } catch (const HiveFileError& e) {
            throw SetupError(std::string(e.what()) + "\nHet is een koppeling van gebruiker '" + user.name +
                             "'; als root leest het programma alleen wat die zelf mag lezen.");
        }
    }
    return hive;
}

bool writeConfiguration(const std::filesystem::path& path, const std::string& n, const StoredConnection& connection,
                        const std::optional<Owner>& owner, bool replace)
{
    return updateHive(path, owner, [&](Hive& hive) {
        return replace ? setConfiguration(hive, n, connection) : addConfiguration(hive, n, connection);
    });
}

bool callersOwnFile(const std::filesystem::path& path, const std::optional<Owner>& owner)
{
    if (owner && owner->uid != ::geteuid())
        return false;
    if (!linkOwners(path).empty())
        return false;
    // lstat does not follow a final link, so the link itself must be the caller's. A path that
    // does not exist yet counts as the caller's own.
    struct stat info { };
    return ::lstat(path.c_str(), &info) != 0 || info.st_uid == ::geteuid();
}

bool updateHive(const std::filesystem::path& path, const std::optional<Owner>& owner, const std::function<bool(Hive&)>& change)
{
    return asOwner(owner, [&] { return HiveFile(path).update(change, true); });
}

std::string startHint(const std::filesystem::path& hive, const std::optional<Owner>& owner)
{
    std::string command = programPath();
    // The program finds its own hive; another one it must be told.
    if (owner || hive != kv::hivePath())
        command = "KWISVINDER_REGISTRY=" + shellQuoted(hive.string()) + " " + shellQuoted(command);
    else
        command = shellQuoted(command);
    // The hint names the user to start as only when that user is not the real user running setup.
    if (owner && owner->uid != ::getuid())
        return "Start Kwisvinder als gebruiker " + owner->name + " met: " + command;
    return "Start Kwisvinder met: " + command;
}

} // namespace kv::setup
