// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "db/login.h"
#include "platform/configurationplace.h"

namespace kv {

// The main window's connection settings: a login and the database selected.
struct ConnectionSettings : Login {
    std::string databaseName;
};

// Reads "Host", "User" and "Password" of configuration n (decimal text) from
// ConfigurationKey\n. Missing key or values give empty texts.
void ReadConfiguration(const std::string& n, std::string& host, std::string& user, std::string& password);

// "Configuratie" under ConfigurationKey: the active configuration's number as text.
std::string readActiveConfiguration();
// "Naam" + n under ConfigurationKey.
std::string readConfigurationName(int n);

// Makes configuration n the active one and stores its display name.
// Raises RegistryError "Failed to set data for 'Configuratie'" when the key is missing.
void writeActiveConfiguration(const std::string& n, const std::string& name);
// Stores host, user and password of configuration n.
// Raises RegistryError "Failed to set data for 'Host'" when the subkey is missing.
void writeConfiguration(const std::string& n, const std::string& host, const std::string& user, const std::string& password);

// "IJEenVakje" under ConfigurationKey, the key the program's values live in
// (the hive has no key above it of its own): the extended search's switch
// "IJ als één vakje", "1" when on. Our own value beside the configurations'.
// A missing key or value reads as off; a write that fails raises
// RegistryError.
bool readIjOneBox();
void writeIjOneBox(bool on);

} // namespace kv
