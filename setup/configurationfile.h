// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/actingas.h"
#include "platform/hivefile.h"
#include "setup/storedconfiguration.h"

namespace kv::setup {

class CommandLine;

// The user a hive is written for (--owner).
using Owner = SystemUser;

// The --owner of a command line, checked before anything is written: the
// user must exist, and only root can write for someone else.
std::optional<Owner> ownerFrom(const CommandLine& line);

// --ca as an absolute path, checked to be readable by the owner (else by
// this process); empty when not given.
std::string caFileFrom(const CommandLine& line, const std::optional<Owner>& owner);

// --port as stored in a configuration ("Poort"), checked; empty when not given.
std::string portFrom(const CommandLine& line);

// --hive, else the program's own hive path.
std::filesystem::path hiveFrom(const CommandLine& line);

// With an owner, root reads and writes the hive as that user (effective
// user and group ids and groups), so everything created, folders included,
// is the user's, and a folder or file the user linked elsewhere leads
// nowhere the user could not write already. Nothing is handed over with
// chown afterwards.
std::optional<Hive> loadHive(const std::filesystem::path& path, const std::optional<Owner>& owner);

// Adds configuration n (when it has no user yet; with replace, whatever it
// has) and the empty others in one locked, atomic write. True when the file
// changed.
bool writeConfiguration(const std::filesystem::path& path, const std::string& n, const StoredConnection& connection,
                        const std::optional<Owner>& owner, bool replace = false);

// True when the hive is the caller's own to say what is in it: written for
// no other user (--owner), and neither the file nor a link on its way
// belongs to another. A name in another's file is never taken over by root.
bool callersOwnFile(const std::filesystem::path& path, const std::optional<Owner>& owner);

// Applies change to the hive (made when missing) as writeConfiguration
// does: as the owner, in one locked, atomic write. True when it changed.
bool updateHive(const std::filesystem::path& path, const std::optional<Owner>& owner, const std::function<bool(Hive&)>& change);

// How to start the program so that it reads this hive, for the last line
// of a successful run.
std::string startHint(const std::filesystem::path& hive, const std::optional<Owner>& owner);

} // namespace kv::setup
