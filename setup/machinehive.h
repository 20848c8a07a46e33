// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

#include "setup/storedconfiguration.h"

namespace kv::setup {

class CommandLine;

// The hive a command writes: with --machine the machine's (--hive, else
// machineHivePath()), else the user's (hiveFrom). --machine takes no --owner.
std::filesystem::path hiveFor(const CommandLine& line);

// Adds configuration n to the machine's hive (platform/machineregistry.h) as
// writeConfiguration does to a user's, and leaves the file readable by every
// user of the machine (0644, in a folder they can enter): its account only
// reads. True when the file changed.
bool writeMachineConfiguration(const std::filesystem::path& path, const std::string& n, const StoredConnection& connection,
                               bool replace = false);

// Sets the computer's TLS rule in the machine's hive (setComputerTlsRule),
// which stays readable by all. True when the file changed.
bool writeComputerTlsRule(const std::filesystem::path& path, const std::string& caFile);

} // namespace kv::setup
