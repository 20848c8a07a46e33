// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/actingas.h"
#include "platform/uniquefd.h"

namespace kv {

// A file a person named, opened for reading, or why not.
struct NamedFile {
    UniqueFd fd;
    int error = 0; // the errno of a refusal, EINVAL for one of our own
    // Why not, for the parentheses of a message: "No such file or
    // directory", "geen gewoon bestand", "gebruiker 'jan' mag het niet lezen".
    std::string reason;
};

// Opens a file a person named (a word list, a password file, a
// dictionary) the way that person could, so that a process running as
// root reads nothing on a user's behalf that the user could not read:
// - with a reader, as that user (ActingAs);
// - as root without one, a path that leads through a symbolic link of
//   another user is opened as that link's owner too, and must lead to the
//   same file;
// - otherwise as the process.
// Only a regular file is taken; anything else (a pipe, a device, a
// directory) is refused at once, without waiting for a pipe's writer. The
// standard input is the caller's to offer ("-").
NamedFile openNamedFile(const std::filesystem::path& path, const std::optional<SystemUser>& reader);

// The owners, other than root and this process, of the symbolic links the
// system follows to resolve path, found by walking it as the system does.
// Stops where the path cannot be followed; an open that comes next says why.
std::vector<SystemUser> linkOwners(const std::filesystem::path& path);

// The rest of an open file. Raises std::system_error when a read fails.
std::string readAll(const UniqueFd& fd);

} // namespace kv
