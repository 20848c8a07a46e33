// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "db/login.h"
#include "platform/hivesyntax.h"

namespace kv::setup {

// The name a configuration the setup makes gets unless --name says otherwise.
inline constexpr const char* DefaultConfigurationName = "Lokale server";
// The name of one a setup makes for a server at another address.
inline constexpr const char* SharedConfigurationName = "Gedeelde server";

// A stored configuration: its login and the name it is shown by.
struct StoredConnection : Login {
    std::string name; // "Naam<n>"
    std::string caFile; // "CABestand"; empty: none
    bool tlsRequired = false; // "TLSVerplicht" = "1"
    std::string port; // "Poort"; empty: the default
};

// The configuration a setup fills: the active one when "Configuratie" holds
// "1".."5", else "1".
std::string targetConfiguration(const Hive& hive);

// Configuration n as the program would read it; missing values are empty.
StoredConnection readStored(const Hive& hive, const std::string& n);

// Adds the program's keys and values that are missing, never changing one a
// person has set: "Configuratie" (when missing, empty or not 1..5) becomes n;
// "Naam1".."Naam5" and the subkeys 1..5 with "Host", "User" and "Password"
// are added, empty, where missing. Configuration n gets the given connection
// (its port and TLS values only where set) unless it already has a user, in
// which case it is kept as it is. Returns true when the hive changed.
bool addConfiguration(Hive& hive, const std::string& n, const StoredConnection& connection);

// As addConfiguration, but configuration n gets the given host, user and
// password whatever it held (its name only where it has none): a
// maintainer's own account in place of the machine's reader.
bool setConfiguration(Hive& hive, const std::string& n, const StoredConnection& connection);

// The computer's rule (db/configuration.h, readComputerRule) under
// ConfigurationKey: TLS required for every server but this computer's,
// checked against caFile when given. True when the hive changed.
bool setComputerTlsRule(Hive& hive, const std::string& caFile);

} // namespace kv::setup
