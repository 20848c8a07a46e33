// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/actingas.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace kv {

// Names the user by the password database's entry; without one, the name is the decimal uid, so
// uid 1001 gives "1001".
SystemUser systemUser(uid_t uid, gid_t gid)
{
    if (const passwd* pw = ::getpwuid(uid))
        return {pw->pw_name, pw->pw_uid, pw->pw_gid};
    return {std::to_string(uid), uid, gid};
}

ActingAs::ActingAs(const std::optional<SystemUser>& user)
{
    // Leaves active_ false, so the destructor restores nothing.
    if (!user || ::geteuid() != 0 || user->uid == 0)
        return;
    const auto fail = [&] {
        throw std::runtime_error("Kan niet optreden als gebruiker '" + user->name + "' (" + std::strerror(errno) + ").");
    };
    // A count of zero asks only how many supplementary groups there are; a negative count resizes
    // to zero and then fails.
    const int saved = ::getgroups(0, nullptr);
    savedGroups_.resize(static_cast<std::size_t>(std::max(saved, 0)));
    if (saved < 0 || ::getgroups(saved, savedGroups_.data()) != saved)
        fail();
    savedGid_ = ::getegid();

    // A user the password database does not know gets no groups beyond its own.
    std::vector<gid_t> groups{user->gid};
    if (::getpwnam(user->name.c_str())) {
        // The buffer doubles from 32 until getgrouplist fits; count then holds the number found,
        // and the next resize trims to it.
        int count = 32;
        groups.resize(static_cast<std::size_t>(count));
        while (::getgrouplist(user->name.c_str(), user->gid, groups.data(), &count) < 0)
            groups.resize(static_cast<std::size_t>(count *= 2));
        groups.resize(static_cast<std::size_t>(count));
    }

    // Groups and gid go before the uid: once the effective uid is no longer root, changing them is
    // refused.
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(-1, user->gid, -1) != 0 ||
        ::setresuid(-1, user->uid, -1) != 0) {
        // errno is kept because restore's calls may overwrite it before fail reads it.
        const int error = errno;
        restore();
        errno = error;
        fail();
    }
    active_ = true;
}

ActingAs::~ActingAs()
{
    if (active_)
        restore();
}

// Root's uid comes back first, so that gid and groups may be set again.
void ActingAs::restore()
{
    // Going on as the user while believing to be root, or the reverse, is
    // worse than stopping.
    if (::setresuid(-1, 0, -1) != 0 || ::setresgid(-1, savedGid_, -1) != 0 ||
        ::setgroups(savedGroups_.size(), savedGroups_.data()) != 0)
        std::abort();
}

} // namespace kv
