// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Where the stored connection configurations live in the registry: the one
// place the program, its setup tool and the hive file know them from.
namespace kv {

// Under HKEY_LOCAL_MACHINE.
inline constexpr std::string_view ConfigurationKey = "Software\\Morvek\\Kwisvinder\\Parameters\\mySQL";
inline constexpr int ConfigurationCount = 5;

// Values of ConfigurationKey: the active configuration's number ("1".."5"),
// each configuration's display name ("Naam" + n), and the extended search's
// switch "IJ als één vakje", our own value beside the configurations'.
inline constexpr std::string_view ActiveConfigurationValue = "Configuratie";
inline constexpr std::string_view ConfigurationNamePrefix = "Naam";
inline constexpr std::string_view IjOneBoxValue = "IJEenVakje";
// The extended search's other choices kept beside it: the switch "Alleen
// gangbare woorden" and the window's size ("breedtexhoogte").
inline constexpr std::string_view CommonOnlyValue = "AlleenGangbaar";
inline constexpr std::string_view SearchWindowSizeValue = "UitgebreidZoekenGrootte";

// Values of each configuration's subkey.
inline constexpr std::string_view HostValue = "Host";
inline constexpr std::string_view UserValue = "User";
inline constexpr std::string_view PasswordValue = "Password";
// Our own, for a server reached over the network: a CA file its certificate
// and name are checked by, "1" to require TLS with the server checked, and
// the server's port where it is not the default. Under ConfigurationKey
// itself, in the computer's hive, the first two are the computer's rule for
// every configuration.
inline constexpr std::string_view CaFileValue = "CABestand";
inline constexpr std::string_view TlsRequiredValue = "TLSVerplicht";
inline constexpr std::string_view PortValue = "Poort";

// Configuration n's subkey: ConfigurationKey + "\" + n.
inline std::string configurationSubkey(std::string_view n)
{
    std::string path(ConfigurationKey);
    path += '\\';
    path += n;
    return path;
}

// The value under ConfigurationKey that holds configuration n's name.
inline std::string configurationNameValue(std::string_view n)
{
    return std::string(ConfigurationNamePrefix) + std::string(n);
}

} // namespace kv
