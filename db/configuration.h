// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/login.h"
#include "platform/configurationplace.h"

namespace kv {

// A configuration's values of our own beside its login: the server's port
// (PortValue) and how the server is checked (CaFileValue, TlsRequiredValue).
struct ServerSettings {
    std::string caFile; // empty: no check against a file of its own
    bool tlsRequired = false;
    std::string port; // as stored; empty: the default
};

// The main window's connection settings: a login and the database selected.
struct ConnectionSettings : Login {
    std::string databaseName;
    ServerSettings server;
};

// Reads "Host", "User" and "Password" of configuration n (decimal text) from
// ConfigurationKey\n, and with server given its values of our own, in one
// read. Missing key or values give empty texts; "TLSVerplicht" is on unless
// missing, empty or "0".
void ReadConfiguration(const std::string& n, std::string& host, std::string& user, std::string& password,
                       ServerSettings* server = nullptr);
// The values of our own of configuration n alone.
ServerSettings readServerSettings(const std::string& n);

// The computer's rule, set by its administrator in the computer's hive
// (machineHivePath(), under ConfigurationKey itself): "TLSVerplicht" = "1"
// requires TLS, checked, for every server but this computer's, whatever a
// configuration says, also one typed in Opties; "CABestand" names the CA
// file those servers are checked against where a configuration names none
// (and requires TLS as well). A missing file sets no rule.
ServerSettings readComputerRule();
// What the next connection to host checks: the configuration's values with
// the computer's rule laid over them.
ServerSettings withComputerRule(const std::string& host, ServerSettings configured, const ServerSettings& rule);

// This computer's own server, as the client library reaches it over its
// socket (or, with a port, over loopback): "localhost", or empty, the
// library's default. What the computer's rule leaves alone.
bool isThisComputer(std::string_view host);
// The port "Poort" names: 0 for the default when empty; nullopt when it is no
// port number (1 to 65535).
std::optional<unsigned> portNumber(std::string_view text);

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
