// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kv {

// A user of this machine, as root acts for one.
struct SystemUser {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The user of that id as the password database has it; without an entry,
// the bare ids, with gid as the group.
SystemUser systemUser(uid_t uid, gid_t gid);

// While it lives, a process running as root has the user's rights: the
// user's ids and groups as the effective ones, root's again afterwards. The
// real and saved user id stay root's, so the user cannot signal or trace
// the process meanwhile. Does nothing without a user, for user root, or
// when the process is not root. Raises std::runtime_error when the ids
// cannot be taken.
class ActingAs {
public:
    explicit ActingAs(const std::optional<SystemUser>& user);
    ~ActingAs();
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

private:
    void restore();

    bool active_ = false;
    gid_t savedGid_ = 0;
    std::vector<gid_t> savedGroups_;
};

} // namespace kv
