// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/namedfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

NamedFile refused(int error, std::string reason)
{
    NamedFile file;
    file.error = error;
    file.reason = std::move(reason);
    return file;
}

// Opens path with the rights of user (the process's own without one).
NamedFile openAs(const std::filesystem::path& path, const std::optional<SystemUser>& user)
{
    NamedFile file;
    int error = 0;
    {
        // errno is read inside this scope, before leaving it can change errno.
        const ActingAs as(user);
        // Without O_NONBLOCK a named pipe holds the open until a writer comes.
        file.fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        error = errno;
    }
    if (file.fd.valid())
        return file;
    // Only root acting for a user gets a message naming that user; every other failure uses the
    // system's text.
    if (user && ::geteuid() == 0 && (error == EACCES || error == EPERM))
        return refused(error, "gebruiker '" + user->name + "' mag het niet lezen");
    return refused(error, std::strerror(error));
}

} // namespace

std::vector<SystemUser> linkOwners(const std::filesystem::path& path)
{
    std::vector<SystemUser> owners;
    std::error_code noFolder;
    // A relative path is walked from the working folder; when that is unknown, no owners are
    // returned.
    std::filesystem::path current = path.is_absolute() ? std::filesystem::path("/") : std::filesystem::current_path(noFolder);
    if (noFolder)
        return owners;
    // Parts still to walk, the next one last.
    std::vector<std::string> pending;
    // Parts go in reversed, so that the part to walk next is always at the back; relative_path
    // drops the root, which is handled at the link target.
    const auto push = [&pending](const std::filesystem::path& p) {
        std::vector<std::string> parts;
        for (const auto& part : p.relative_path())
            parts.push_back(part.string());
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    };
    push(path);
    for (int links = 0; !pending.empty();) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // current holds no links, so its parent is the real one.
            current = current.parent_path();
            continue;
        }
        const std::filesystem::path next = current / part;
        struct stat st { };
        // A part that cannot be looked at ends the walk; the open that follows reports why.
        if (::lstat(next.c_str(), &st) != 0)
            break;
        if (!S_ISLNK(st.st_mode)) {
            current = next;
            continue;
        }
        // This mirrors the limit of 40 links that Linux follows before giving up on a path.
        if (++links > 40)
            break;
        const auto known = [&](const SystemUser& u) { return u.uid == st.st_uid; };
        // Links owned by root or by this process, and owners already listed, are not added.
        if (st.st_uid != 0 && st.st_uid != ::geteuid() && std::none_of(owners.begin(), owners.end(), known))
            owners.push_back(systemUser(st.st_uid, st.st_gid));
        // readlink does not add a NUL, so the buffer is cut to the n bytes it returned; current is
        // still the link's folder, so a relative target is resolved from there.
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
        if (n < 0)
            break;
        target.resize(static_cast<std::size_t>(n));
        const std::filesystem::path to(target);
        if (to.is_absolute())
            current = "/";
        push(to);
    }
    return owners;
}

NamedFile openNamedFile(const std::filesystem::path& path, const std::optional<SystemUser>& reader)
{
    NamedFile file;
    // With a reader, or when not root, one open with those rights decides.
    if (reader || ::geteuid() != 0) {
        file = openAs(path, reader);
    } else {
        file = openAs(path, std::nullopt);
        // Each user whose link leads here must be able to open the same file.
        for (const SystemUser& user : linkOwners(path)) {
            // When root's own open fails, that failure is returned below.
            if (!file.fd.valid())
                break;
            const NamedFile theirs = openAs(path, user);
            struct stat mine { };
            struct stat same { };
            // Device and inode together identify the file, so a link owner must reach exactly the
            // file root opened.
            if (!theirs.fd.valid() || ::fstat(file.fd.get(), &mine) != 0 || ::fstat(theirs.fd.get(), &same) != 0 ||
                mine.st_dev != same.st_dev || mine.st_ino != same.st_ino)
                return refused(EACCES, "een koppeling van gebruiker '" + user.name + "', die het niet mag lezen");
        }
    }
    if (!file.fd.valid())
        return file;

    struct stat info { };
    if (::fstat(file.fd.get(), &info) != 0)
        return refused(errno, std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        return refused(EISDIR, "een map, geen bestand");
    if (!S_ISREG(info.st_mode))
        return refused(EINVAL, "geen gewoon bestand");
    // Cleared once the file is known to be regular, so later reads on it behave as plain blocking
    // reads.
    const int flags = ::fcntl(file.fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refused(errno, std::strerror(errno));
    return file;
}

std::string readAll(const UniqueFd& fd)
{
    std::string content;
    char buffer[1 << 16];
    for (;;) {
        // Reads 64 KiB at a time until read returns 0 at the end of the file; a read cut short by
        // a signal is tried again.
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0)
            return content;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace kv
