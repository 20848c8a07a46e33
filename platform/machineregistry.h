// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/hiveregistry.h"

namespace kv {

// The settings of the machine, shared by all its users:
// kwisvinder/registry.reg in the first folder of $XDG_CONFIG_DIRS (default
// /etc/xdg) that holds one, else in the first of those folders. Written by
// the setup as root and readable by all; its account can only read.
std::filesystem::path machineHivePath();

// Where the program reads its registry. A hive named by KWISVINDER_REGISTRY
// is the whole registry. Otherwise the user's own hive (hivePath()) wins
// when it exists, and the machine's is read while it does not.
struct RegistryPlaces {
    std::filesystem::path own;
    std::optional<std::filesystem::path> machine; // nullopt when a hive is named
};
RegistryPlaces registryPlaces();

// registryFound() (registry.h) is false only when the program looks in its
// usual places and finds no hive there at all, neither the user's nor the
// machine's.

// A registry accessor that reads the machine's hive while the user has none
// of their own, and whose first write creates the user's own hive from what
// it read there (a hive the user got meanwhile is written instead): the
// machine's file is never written. With no machine hive it is the user's
// HiveRegistry, as before.
class MachineFallbackRegistry : public Registry {
public:
    MachineFallbackRegistry(std::filesystem::path own, std::filesystem::path machine);
    ~MachineFallbackRegistry() override;
    bool openKey(std::string_view path) override;
    std::string readString(std::string_view name) override;
    void writeString(std::string_view name, std::string_view value) override;
    void closeKey() override;

private:
    // The accessor that answers now: the user's once it exists or has been
    // written, else the machine's.
    Registry& current();

    std::filesystem::path own_;
    std::filesystem::path machine_;
    std::unique_ptr<HiveRegistry> reader_; // decided at first use
    std::unique_ptr<HiveRegistry> writer_; // the user's, after the first write
    bool fromMachine_ = false;
    std::optional<std::string> openPath_;
};

} // namespace kv
