// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "db/login.h"
#include "platform/configurationplace.h"

namespace kv {

// A configuration's TLS values (CaFileValue, TlsRequiredValue).
struct TlsSettings {
    std::string caFile; // empty: no check
    bool required = false;
};

// The main window's connection settings: a login and the database selected.
struct ConnectionSettings : Login {
    std::string databaseName;
    TlsSettings tls;
};

// Reads "Host", "User" and "Password" of configuration n (decimal text) from
// ConfigurationKey\n, and with tls given its TLS values, in one read.
// Missing key or values give empty texts; "TLSVerplicht" is on unless
// missing, empty or "0".
void ReadConfiguration(const std::string& n, std::string& host, std::string& user, std::string& password,
                       TlsSettings* tls = nullptr);
// The TLS values of configuration n alone.
TlsSettings readTlsSettings(const std::string& n);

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

// Any of the program's own values under ConfigurationKey (IjOneBoxValue,
// CommonOnlyValue, ...): empty when missing; a write that fails raises
// RegistryError.
std::string readOwnValue(std::string_view name);
void writeOwnValue(std::string_view name, const std::string& text);

} // namespace kv
