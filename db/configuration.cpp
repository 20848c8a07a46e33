// SPDX-License-Identifier: GPL-3.0-or-later
#include "db/configuration.h"

#include <memory>

#include "platform/registry.h"

namespace kv {

namespace {

// A switch a person types: anything but nothing or "0" turns it on, so a
// "ja" or "true" does not leave a server unchecked.
bool switchedOn(const std::string& text)
{
    return !text.empty() && text != "0";
}

ServerSettings readServer(Registry& registry)
{
    return {registry.readString(CaFileValue), switchedOn(registry.readString(TlsRequiredValue)), registry.readString(PortValue)};
}

} // namespace

// Each function below opens its own accessor and lets it close the key on
// every path, also when a read or write raises.

void ReadConfiguration(const std::string& n, std::string& host, std::string& user, std::string& password, ServerSettings* server)
{
    std::unique_ptr<Registry> registry = openRegistry();
    // Without the key every read gives an empty text, which is what we want.
    registry->openKey(configurationSubkey(n));
    host = registry->readString(HostValue);
    user = registry->readString(UserValue);
    password = registry->readString(PasswordValue);
    if (server)
        *server = readServer(*registry);
}

ServerSettings readServerSettings(const std::string& n)
{
    std::unique_ptr<Registry> registry = openRegistry();
    registry->openKey(configurationSubkey(n));
    return readServer(*registry);
}

ServerSettings readComputerRule()
{
    // The computer's file, also where a user has a hive of their own or
    // names one: its administrator's rule holds for every user.
    std::unique_ptr<Registry> registry = openComputerRegistry();
    if (!registry->openKey(ConfigurationKey))
        return {};
    ServerSettings rule;
    rule.caFile = registry->readString(CaFileValue);
    rule.tlsRequired = switchedOn(registry->readString(TlsRequiredValue)) || !rule.caFile.empty();
    return rule;
}

ServerSettings withComputerRule(const std::string& host, ServerSettings configured, const ServerSettings& rule)
{
    if (isThisComputer(host) || !rule.tlsRequired)
        return configured;
    configured.tlsRequired = true;
    if (configured.caFile.empty())
        configured.caFile = rule.caFile;
    return configured;
}

bool isThisComputer(std::string_view host)
{
    return host.empty() || host == "localhost";
}

std::optional<unsigned> portNumber(std::string_view text)
{
    if (text.empty())
        return 0u;
    if (text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const unsigned long port = std::stoul(std::string(text));
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<unsigned>(port);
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
