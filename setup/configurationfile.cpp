// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/configurationfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include "setup/commandline.h"
#include "setup/setuperror.h"

namespace kv::setup {

namespace {

// The owner's ids and groups as the effective ones while it lives; root's
// again afterwards. The real and saved user id stay root's, so the user
// cannot signal or trace the process meanwhile.
class AsUser {
public:
    explicit AsUser(const std::optional<Owner>& owner)
    {
        if (!owner || ::geteuid() != 0 || owner->uid == 0)
            return;
        const int saved = ::getgroups(0, nullptr);
        savedGroups_.resize(static_cast<std::size_t>(std::max(saved, 0)));
        if (saved < 0 || ::getgroups(saved, savedGroups_.data()) != saved)
            fail(*owner);
        savedGid_ = ::getegid();

        int count = 32;
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        while (::getgrouplist(owner->name.c_str(), owner->gid, groups.data(), &count) < 0)
            groups.resize(static_cast<std::size_t>(count *= 2));
        groups.resize(static_cast<std::size_t>(count));

        if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(-1, owner->gid, -1) != 0 ||
            ::setresuid(-1, owner->uid, -1) != 0) {
            const int error = errno;
            restore();
            errno = error;
            fail(*owner);
        }
        active_ = true;
    }
    ~AsUser()
    {
        if (active_)
            restore();
    }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;

private:
    [[noreturn]] static void fail(const Owner& owner)
    {
        throw SetupError("Kan niet optreden als gebruiker '" + owner.name + "' (" + std::strerror(errno) + ").");
    }
    void restore()
    {
        // Going on as the user while believing to be root, or the reverse,
        // is worse than stopping.
        if (::setresuid(-1, 0, -1) != 0 || ::setresgid(-1, savedGid_, -1) != 0 ||
            ::setgroups(savedGroups_.size(), savedGroups_.data()) != 0)
            std::abort();
    }

    bool active_ = false;
    gid_t savedGid_ = 0;
    std::vector<gid_t> savedGroups_;
};

template <typename Work> auto asOwner(const std::optional<Owner>& owner, Work work)
{
    const AsUser as(owner);
    try {
        return work();
    } catch (const HiveFileError& e) {
        if (!owner || ::getuid() != 0)
            throw;
        throw SetupError(std::string(e.what()) + "\nDat gebeurt als gebruiker '" + owner->name +
                         "' (--owner): die moet het bestand en de map erboven zelf kunnen lezen en schrijven.");
    }
}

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

std::string caFileFrom(const CommandLine& line)
{
    const auto given = line.get("ca");
    if (!given)
        return {};
    if (given->empty())
        throw UsageError("--ca mag niet leeg zijn.");
    // The program reads it wherever it is started from.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(*given, ec);
    if (ec || ::access(absolute.c_str(), R_OK) != 0)
        throw SetupError("CA-bestand '" + *given + "' (--ca) kan niet worden gelezen (" + std::strerror(ec ? ec.value() : errno) +
                         ").");
    return absolute.string();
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
    return asOwner(owner, [&] { return HiveFile(path).load(); });
}

bool writeConfiguration(const std::filesystem::path& path, const std::string& n, const StoredConnection& connection,
                        const std::optional<Owner>& owner)
{
    return asOwner(
        owner, [&] { return HiveFile(path).update([&](Hive& hive) { return addConfiguration(hive, n, connection); }, true); });
}

std::string startHint(const std::filesystem::path& hive, const std::optional<Owner>& owner)
{
    std::string command = programPath();
    // The program finds its own hive; another one it must be told.
    if (owner || hive != kv::hivePath())
        command = "KWISVINDER_REGISTRY=" + shellQuoted(hive.string()) + " " + shellQuoted(command);
    else
        command = shellQuoted(command);
    if (owner && owner->uid != ::getuid())
        return "Start Kwisvinder als gebruiker " + owner->name + " met: " + command;
    return "Start Kwisvinder met: " + command;
}

} // namespace kv::setup
