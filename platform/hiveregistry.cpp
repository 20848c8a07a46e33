// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hiveregistry.h"

#include <algorithm>

#include "platform/textencoding.h"

namespace kv {

HiveRegistry::HiveRegistry(std::filesystem::path hive, std::chrono::milliseconds lockWait, std::size_t maxBytes)
    : file_(std::move(hive), maxBytes)
    , lockWait_(lockWait)
    , maxBytes_(maxBytes)
{ }

HiveRegistry::~HiveRegistry() = default;

const std::optional<Hive>& HiveRegistry::content()
{
    if (lock_)
        return lock_->content();
    if (!loaded_) {
        read_ = file_.loadConsistent();
        loaded_ = true;
    }
    return read_;
}

bool HiveRegistry::openKey(std::string_view path)
{
    openPath_.reset();
    const std::optional<Hive>& hive = content();
    if (!hive || !hive->hasKey(path))
        return false;
    openPath_ = std::string(path);
    return true;
}

std::string HiveRegistry::readString(std::string_view name)
{
    if (!openPath_)
        return {};
    const std::optional<Hive>& hive = content();
    const HiveValue* v = hive ? hive->value(*openPath_, name) : nullptr;
    if (!v)
        return {};
    std::optional<std::string> text = stringData(*v);
    if (!text)
        throw RegistryError("Invalid data type for '" + std::string(name) + "'");
    text->resize(std::min(text->size(), text->find('\0')));
    return std::move(*text);
}

void HiveRegistry::writeString(std::string_view name, std::string_view value)
{
    const std::string failed = "Failed to set data for '" + std::string(name) + "'";
    if (!openPath_)
        throw RegistryError(failed);
    // A damaged file is worth its own message; any other trouble with the
    // file follows the registry's message on a line of its own.
    if (!lock_) {
        try {
            lock_ = std::make_unique<LockedHive>(file_.path(), false, lockWait_, maxBytes_);
        } catch (const HiveFileError& e) {
            if (e.line() > 0)
                throw;
            throw RegistryError(failed + "\n" + e.what());
        }
    }
    const std::optional<Hive>& now = lock_->content();
    if (!now || !now->hasKey(*openPath_))
        throw RegistryError(failed);

    Hive changed = *now;
    // A value that already reads as this text keeps its bytes: what the user
    // did not change is not rewritten, whatever its encoding or form.
    const HiveValue* current = changed.value(*openPath_, name);
    std::optional<std::string> stored = current ? stringData(*current) : std::nullopt;
    if (stored)
        stored->resize(std::min(stored->size(), stored->find('\0')));
    if (!stored || *stored != textFromBytes(value))
        changed.setString(*openPath_, name, value);
    try {
        lock_->store(changed);
    } catch (const HiveFileError& e) {
        throw RegistryError(failed + "\n" + e.what());
    }
}

void HiveRegistry::closeKey()
{
    openPath_.reset();
}

} // namespace kv
