// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "platform/hivesyntax.h"

// The hive as a file on disk: read whole, replaced atomically, written by
// one writer at a time.
namespace kv {

// The largest hive file that is read. The program's own is a few hundred
// bytes; one of megabytes is something else (a whole registry exported, a
// file named by mistake), and parsing it would hold every window that reads
// the configuration for seconds.
inline constexpr std::size_t MaxHiveBytes = 256000;

// The hive under the writers' lock, from construction to destruction: the
// writes of one accessor, with no other writer in between. The lock is an
// flock on the directory that holds the file (the target of a symbolic
// link), so it leaves nothing behind that another user could own, and the
// system drops it when a process dies.
class LockedHive {
public:
    static constexpr std::chrono::milliseconds DefaultWait{5000};

    // Takes the lock, waiting at most wait for another writer, and reads the
    // file. Without createIfMissing a missing file is not created and no lock
    // is taken. Raises HiveFileError when the file cannot be locked, read or
    // parsed, or is larger than maxBytes.
    LockedHive(const std::filesystem::path& path, bool createIfMissing, std::chrono::milliseconds wait = DefaultWait,
               std::size_t maxBytes = MaxHiveBytes);
    ~LockedHive();
    LockedHive(const LockedHive&) = delete;
    LockedHive& operator=(const LockedHive&) = delete;

    // The content as read under the lock, or as last stored; nullopt when
    // there is no file.
    const std::optional<Hive>& content() const { return content_; }

    // Replaces the file durably (temporary file, fsync, rename) unless its
    // bytes would not change; a read-only file fails all the same, and so
    // does a content larger than the bound. Raises HiveFileError; the file is
    // then as it was.
    void store(const Hive& hive);

private:
    std::filesystem::path path_; // as given, for messages
    std::filesystem::path target_; // symbolic links followed
    bool create_;
    std::size_t maxBytes_;
    bool exists_ = false;
    int dirFd_ = -1;
    std::optional<Hive> content_;
    std::string bytes_; // on disk now
    struct stat info_ { };
};

// The hive file on disk. Reads need no lock: every change replaces the file
// atomically, so a reader sees the old or the new file, never a mix.
class HiveFile {
public:
    // A file larger than maxBytes is refused.
    explicit HiveFile(std::filesystem::path path, std::size_t maxBytes = MaxHiveBytes);

    const std::filesystem::path& path() const { return path_; }

    // The current content; nullopt when the file does not exist. Raises
    // HiveFileError when it exists but cannot be read or parsed.
    std::optional<Hive> load() const;

    // Applies change to the current content and writes the result, under the
    // lock (see LockedHive). When the file is missing it is created (readable
    // by its owner only) only if createIfMissing is set; otherwise returns
    // false without writing. change may return false to leave the file
    // untouched. Raises HiveFileError when the file cannot be locked, read,
    // parsed or written.
    bool update(const std::function<bool(Hive&)>& change, bool createIfMissing = false) const;

    // The same, read under the readers' lock when that can be had within half
    // a second, so that the values one accessor writes are seen all or none.
    // The lock only makes the read tidier: the file on disk is always whole.
    std::optional<Hive> loadConsistent() const;

    // How many times this process has read a hive file from disk.
    static std::uint64_t readCount();

private:
    std::filesystem::path path_;
    std::size_t maxBytes_;
};

// KWISVINDER_REGISTRY when set, else $XDG_CONFIG_HOME/kwisvinder/registry.reg
// (~/.config when XDG_CONFIG_HOME is unset).
std::filesystem::path hivePath();

} // namespace kv
