// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

#include "platform/registry.h"

namespace kv {

// A hive file that cannot be read, parsed or written. The message names the
// file and, for a parse error, the line.
class HiveFileError : public RegistryError {
public:
    // line is the 1-based line of a parse error, 0 for any other failure.
    explicit HiveFileError(const std::string& message, int line = 0)
        : RegistryError(message)
        , line_(line)
    { }
    int line() const { return line_; }

private:
    int line_;
};

struct HiveValue {
    enum class Type { String, Dword, Hex };
    std::string name;
    Type type = Type::String;
    std::string text; // String: the text (UTF-8)
    std::uint32_t dword = 0; // Dword
    int hexKind = 3; // Hex: the n of hex(n); 3 = REG_BINARY
    std::vector<unsigned char> bytes; // Hex

    bool operator==(const HiveValue&) const = default;
};

struct HiveKey {
    std::string path; // relative to HKEY_LOCAL_MACHINE, backslash separated
    std::vector<HiveValue> values;

    bool operator==(const HiveKey&) const = default;
};

// Bytes as the hive reads text: UTF-8 when they are valid UTF-8, otherwise
// Windows-1252, the code page the original Windows program wrote in.
// The result is always valid UTF-8.
std::string textFromBytes(std::string_view bytes);

// The Windows-1252 bytes of UTF-8 text, the way the original program held
// it; nullopt when the text is not valid UTF-8 or has a character the code
// page lacks.
std::optional<std::string> cp1252FromText(std::string_view text);

// The data of a value that the registry reads as a string: a quoted string,
// or a REG_SZ or REG_EXPAND_SZ written as bytes (hex(1), hex(2): UTF-16LE),
// not yet cut at its first NUL. nullopt for any other type.
std::optional<std::string> stringData(const HiveValue& value);

// The content of a hive file in the Windows registry export syntax
// ("Windows Registry Editor Version 5.00", [HKEY_LOCAL_MACHINE\...] key lines,
// "Name"="text", dword:, hex(n):), in UTF-8 (with or without a byte-order
// mark) or UTF-16LE with a byte-order mark, as regedit exports. Key paths
// and value names compare without regard to ASCII case, as the Windows
// registry does. Strings also take the escapes \n, \r and \0, so that any
// stored text fits on one line.
//
// The file's own text is kept: serialize() gives back the parsed bytes
// exactly, and an edit rewrites only the lines of the value it changes
// (comments, blank lines, line ends, encoding and byte-order mark stay).
// A line that is not valid UTF-8 is read as Windows-1252.
class Hive {
public:
    // fileName is only used in error messages.
    static Hive parse(std::string_view bytes, const std::string& fileName);
    std::string serialize() const;

    bool hasKey(std::string_view path) const;
    const HiveValue* value(std::string_view path, std::string_view name) const;
    // Adds the key and every missing ancestor; existing keys are kept.
    // Raises std::invalid_argument for a path with an empty part.
    void addKey(std::string_view path);
    // Sets a string value of an existing key; returns false when the key is
    // missing. Text that is not valid UTF-8 is taken as Windows-1252, as a
    // read would take it. Setting the text a string value already has
    // leaves its line as it is.
    bool setString(std::string_view path, std::string_view name, std::string_view text);

    const std::vector<HiveKey>& keys() const { return keys_; }

    // The content, order and case included: what a round trip keeps. The
    // file's layout (comments, line ends, encoding) is not compared.
    bool operator==(const Hive& other) const { return keys_ == other.keys_; }

private:
    enum class Encoding { Utf8, Utf8Bom, Utf16Le };
    static constexpr std::size_t None = static_cast<std::size_t>(-1);

    // A run of the file's lines, with their line ends, as UTF-8 (a UTF-16
    // file is converted on reading and writing). Chunks form a list in file
    // order through next, so an insertion keeps every index.
    struct Chunk {
        std::string text;
        std::size_t next = None;
    };
    // Where a key lives in the file: the chunk of each value (the last line
    // that set it) and the chunk after which a new value goes.
    struct Place {
        std::unordered_map<std::string, std::size_t> byName; // folded name -> index in values
        std::vector<std::size_t> chunkOf; // per value
        std::size_t anchor = None;
    };

    std::size_t findKey(std::string_view path) const;
    std::size_t insertAfter(std::size_t after, std::string text);
    std::size_t appendChunk(std::string text);
    void ensureHeader();
    void endLine(std::size_t chunk);
    std::string lineEndOf(std::size_t chunk) const;

    std::vector<HiveKey> keys_;
    std::vector<Place> places_; // parallel to keys_
    std::unordered_map<std::string, std::size_t> keyIndex_; // folded path -> index in keys_
    std::vector<Chunk> chunks_;
    std::size_t first_ = None;
    std::size_t last_ = None;
    Encoding encoding_ = Encoding::Utf8;
    std::string newline_ = "\n";
};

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
    // parsed.
    LockedHive(const std::filesystem::path& path, bool createIfMissing, std::chrono::milliseconds wait = DefaultWait);
    ~LockedHive();
    LockedHive(const LockedHive&) = delete;
    LockedHive& operator=(const LockedHive&) = delete;

    // The content as read under the lock, or as last stored; nullopt when
    // there is no file.
    const std::optional<Hive>& content() const { return content_; }

    // Replaces the file durably (temporary file, fsync, rename) unless its
    // bytes would not change; a read-only file fails all the same. Raises
    // HiveFileError; the file is then as it was.
    void store(const Hive& hive);

private:
    std::filesystem::path path_; // as given, for messages
    std::filesystem::path target_; // symbolic links followed
    bool create_;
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
    explicit HiveFile(std::filesystem::path path);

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

    // How many times this process has read a hive file from disk.
    static std::uint64_t readCount();

private:
    std::filesystem::path path_;
};

// KWISVINDER_REGISTRY when set, else $XDG_CONFIG_HOME/kwisvinder/registry.reg
// (~/.config when XDG_CONFIG_HOME is unset).
std::filesystem::path hivePath();

// A registry accessor on a hive file. It reads the file once and answers
// every read from that; its first write takes the writers' lock, reads the
// file again and keeps the lock until the accessor is destroyed, so the
// values it writes reach the file together. A file that exists but is
// damaged raises HiveFileError (also from writeString), and is never
// rewritten. A write that fails for a reason of the file's own (read-only,
// in use, no room) says so on a second line after the registry's message.
class HiveRegistry : public Registry {
public:
    explicit HiveRegistry(std::filesystem::path hive, std::chrono::milliseconds lockWait = LockedHive::DefaultWait);
    ~HiveRegistry() override;
    bool openKey(std::string_view path) override;
    std::string readString(std::string_view name) override;
    void writeString(std::string_view name, std::string_view value) override;
    void closeKey() override;

private:
    const std::optional<Hive>& content();

    HiveFile file_;
    std::chrono::milliseconds lockWait_;
    bool loaded_ = false;
    std::optional<Hive> read_;
    std::unique_ptr<LockedHive> lock_;
    std::optional<std::string> openPath_;
};

} // namespace kv
