// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/configuration.h"

#include <memory>

#include "platform/registry.h"

namespace kv {

namespace {

// A switch a person types: anything but nothing or "0" turns it on, so a
// "ja" or "true" does not leave a server unchecked.
TlsSettings readTls(Registry& registry)
{
    const std::string required = registry.readString(TlsRequiredValue);
    return {registry.readString(CaFileValue), !required.empty() && required != "0"};
}

} // namespace

// Each function below opens its own accessor and lets it close the key on
// every path, also when a read or write raises.

void ReadConfiguration(const std::string& n, std::string& host, std::string& user, std::string& password, TlsSettings* tls)
{
    std::unique_ptr<Registry> registry = openRegistry();
    // Without the key every read gives an empty text, which is what we want.
    registry->openKey(configurationSubkey(n));
    host = registry->readString(HostValue);
    user = registry->readString(UserValue);
    password = registry->readString(PasswordValue);
    if (tls)
        *tls = readTls(*registry);
}

TlsSettings readTlsSettings(const std::string& n)
{
    std::unique_ptr<Registry> registry = openRegistry();
    registry->openKey(configurationSubkey(n));
    return readTls(*registry);
}

std::string readActiveConfiguration()
{
    std::unique_ptr<Registry> registry = openRegistry();
    registry->openKey(ConfigurationKey);
    return registry->readString(ActiveConfigurationValue);
}

std::string readConfigurationName(int n)
{
    std::unique_ptr<Registry> registry = openRegistry();
    registry->openKey(ConfigurationKey);
    return registry->readString(configurationNameValue(std::to_string(n)));
}

void writeActiveConfiguration(const std::string& n, const std::string& name)
{
    std::unique_ptr<Registry> registry = openRegistry();
    // A missing key shows up as the failing write of "Configuratie".
    registry->openKey(ConfigurationKey);
    registry->writeString(ActiveConfigurationValue, n);
    registry->writeString(configurationNameValue(n), name);
}

void writeConfiguration(const std::string& n, const std::string& host, const std::string& user, const std::string& password)
{
    std::unique_ptr<Registry> registry = openRegistry();
    registry->openKey(configurationSubkey(n));
    registry->writeString(HostValue, host);
    registry->writeString(UserValue, user);
    registry->writeString(PasswordValue, password);
}

std::string readOwnValue(std::string_view name)
{
    std::unique_ptr<Registry> registry = openRegistry();
    registry->openKey(ConfigurationKey);
    return registry->readString(name);
}

void writeOwnValue(std::string_view name, const std::string& text)
{
    std::unique_ptr<Registry> registry = openRegistry();
    registry->openKey(ConfigurationKey);
    registry->writeString(name, text);
}

bool readIjOneBox()
{
    return readOwnValue(IjOneBoxValue) == "1";
}

void writeIjOneBox(bool on)
{
    writeOwnValue(IjOneBoxValue, on ? "1" : "0");
}

} // namespace kv
