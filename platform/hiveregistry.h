// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hivefile.h"
#include "platform/registry.h"

namespace kv {

// A registry accessor on a hive file. It reads the file once and answers
// every read from that; its first write takes the writers' lock, reads the
// file again and keeps the lock until the accessor is destroyed, so the
// values it writes reach the file together. A file that exists but is
// damaged raises HiveFileError (also from writeString), and is never
// rewritten. A write that fails for a reason of the file's own (read-only,
// in use, no room) says so on a second line after the registry's message.
class HiveRegistry : public Registry {
public:
    explicit HiveRegistry(std::filesystem::path hive, std::chrono::milliseconds lockWait = LockedHive::DefaultWait,
                          std::size_t maxBytes = MaxHiveBytes);
    ~HiveRegistry() override;
    bool openKey(std::string_view path) override;
    std::string readString(std::string_view name) override;
    void writeString(std::string_view name, std::string_view value) override;
    void closeKey() override;

private:
    const std::optional<Hive>& content();

    HiveFile file_;
    std::chrono::milliseconds lockWait_;
    std::size_t maxBytes_;
    bool loaded_ = false;
    std::optional<Hive> read_;
    std::unique_ptr<LockedHive> lock_;
    std::optional<std::string> openPath_;
};

} // namespace kv
