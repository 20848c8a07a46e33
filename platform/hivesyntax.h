// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry.h"

namespace kv {

// A hive file that cannot be read, parsed or written. The message names the
// file and, for a parse error, the line.
class HiveFileError : public RegistryError {
public:
    // The message is "Registerbestand '<file>' <what>"; line is the 1-based
    // line of a parse error, 0 for any other failure.
    HiveFileError(const std::string& file, const std::string& what, int line = 0);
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

} // namespace kv
