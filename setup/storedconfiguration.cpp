// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/storedconfiguration.h"

#include "platform/configurationplace.h"

namespace kv::setup {

namespace {

std::string text(const Hive& hive, const std::string& path, std::string_view name)
{
    // A missing value and a value of another type both read as empty text, the same as an empty
    // string.
    const HiveValue* v = hive.value(path, name);
    return v && v->type == HiveValue::Type::String ? v->text : std::string();
}

bool validNumber(const std::string& n)
{
    // Exactly one character from '1' up to ConfigurationCount: "10" fails on length and "0" fails
    // on range.
    return n.size() == 1 && n[0] >= '1' && n[0] < '1' + ConfigurationCount;
}

// Sets the value when it is missing (or, with whenEmpty, empty). A value of
// another type is someone's deliberate choice and stays.
bool fill(Hive& hive, const std::string& path, std::string_view name, const std::string& value, bool whenEmpty)
{
    const HiveValue* v = hive.value(path, name);
    // An existing value is left alone, unless whenEmpty is set and it is an empty string.
    if (v && !(whenEmpty && v->type == HiveValue::Type::String && v->text.empty()))
        return false;
    // Here v is an empty string, so writing an empty value would change nothing and is skipped.
    if (v && v->text == value)
        return false;
    hive.setString(path, name, value);
    return true;
}

} // namespace

std::string targetConfiguration(const Hive& hive)
{
    // The active configuration when it names a valid slot, else "1", the same fallback
    // addConfiguration writes when it repairs the active value.
    const std::string active = text(hive, std::string(ConfigurationKey), ActiveConfigurationValue);
    return validNumber(active) ? active : "1";
}

StoredConnection readStored(const Hive& hive, const std::string& n)
{
    const std::string key(ConfigurationKey);
    const std::string sub = configurationSubkey(n);
    return {{text(hive, sub, HostValue), text(hive, sub, UserValue), text(hive, sub, PasswordValue)},
            text(hive, key, configurationNameValue(n)),
            text(hive, sub, CaFileValue),
            text(hive, sub, TlsRequiredValue) == "1",
            text(hive, sub, PortValue)};
}

bool addConfiguration(Hive& hive, const std::string& n, const StoredConnection& connection)
{
    const std::string key(ConfigurationKey);
    bool changed = false;
    if (!hive.hasKey(key)) {
        hive.addKey(key);
        changed = true;
    }
    // "Configuratie" outside 1..5 points at nothing; the program would find no
    // server, so it is not worth keeping.
    const HiveValue* active = hive.value(key, ActiveConfigurationValue);
    if (!active || active->type != HiveValue::Type::String || !validNumber(active->text)) {
        hive.setString(key, ActiveConfigurationValue, n);
        changed = true;
    }

    // Decided once, from the user alone: a target whose user is set gets only its missing values,
    // left empty, like every other slot.
    const bool fillTarget = readStored(hive, n).user.empty();
    for (int i = 1; i <= ConfigurationCount; ++i) {
        const std::string m = std::to_string(i);
        const bool target = m == n && fillTarget;
        // Other slots get empty strings only where a value is missing, so every slot's key and
        // values exist without their contents changing.
        changed |= fill(hive, key, configurationNameValue(m), target ? connection.name : std::string(), target);
        const std::string sub = configurationSubkey(m);
        if (!hive.hasKey(sub)) {
            hive.addKey(sub);
            changed = true;
        }
        changed |= fill(hive, sub, HostValue, target ? connection.host : std::string(), target);
        changed |= fill(hive, sub, UserValue, target ? connection.user : std::string(), target);
        changed |= fill(hive, sub, PasswordValue, target ? connection.password : std::string(), target);
        // CA file, TLS and port are written only for a filled target and only when given;
        // otherwise they stay absent.
        if (target && !connection.caFile.empty())
            changed |= fill(hive, sub, CaFileValue, connection.caFile, true);
        if (target && connection.tlsRequired)
            changed |= fill(hive, sub, TlsRequiredValue, "1", true);
        if (target && !connection.port.empty())
            changed |= fill(hive, sub, PortValue, connection.port, true);
    }
    return changed;
}

bool setConfiguration(Hive& hive, const std::string& n, const StoredConnection& connection)
{
    // addConfiguration runs first, so the key and all slots exist. The name is then replaced only
    // when it is empty, while host, user and password always take the given values. CA, TLS and
    // port are left as addConfiguration left them.
    bool changed = addConfiguration(hive, n, connection);
    changed |= fill(hive, std::string(ConfigurationKey), configurationNameValue(n), connection.name, true);
    const std::string sub = configurationSubkey(n);
    const std::pair<std::string_view, const std::string*> values[] = {
        {HostValue, &connection.host}, {UserValue, &connection.user}, {PasswordValue, &connection.password}};
    for (const auto& [name, value] : values) {
        // text reads a value of another type as empty, so an empty given value leaves such a value
        // in place.
        if (text(hive, sub, name) != *value) {
            hive.setString(sub, name, *value);
            changed = true;
        }
    }
    return changed;
}

// The rule goes on the configuration key itself, not on a slot's subkey. An empty caFile leaves
// any CA value already there unchanged.
bool setComputerTlsRule(Hive& hive, const std::string& caFile)
{
    const std::string key(ConfigurationKey);
    bool changed = false;
    if (!hive.hasKey(key)) {
        hive.addKey(key);
        changed = true;
    }
    if (text(hive, key, TlsRequiredValue) != "1") {
        hive.setString(key, TlsRequiredValue, "1");
        changed = true;
    }
    if (!caFile.empty() && text(hive, key, CaFileValue) != caFile) {
        hive.setString(key, CaFileValue, caFile);
        changed = true;
    }
    return changed;
}

} // namespace kv::setup
