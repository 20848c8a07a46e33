// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a hive file: parse either succeeds or names a line; what it
// accepts serializes back to exactly the bytes it read (comments, line ends,
// encoding and byte-order mark included), parses back to the same hive, and
// that text is stable. The tail of the input also drives the editing calls
// the program makes (addKey, setString): the edit reads back, round-trips,
// and leaves every other value as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/hivesyntax.h"
#include "platform/textencoding.h"

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

void roundTrip(const kv::Hive& hive)
{
    const std::string text = hive.serialize();
    kv::Hive again;
    try {
        again = kv::Hive::parse(text, "fuzz.reg");
    } catch (const kv::HiveFileError& e) {
        std::fprintf(stderr, "%s\n---\n%s---\n", e.what(), text.c_str());
        check(false, "serialized hive parses");
    }
    check(again == hive, "parse(serialize(h)) == h");
    check(again.serialize() == text, "serialize is stable");
}

// Every value of before is in after unchanged, except the one edited.
void othersKept(const kv::Hive& before, const kv::Hive& after, std::string_view path, std::string_view name)
{
    const kv::Hive edited = kv::Hive::parse(after.serialize(), "fuzz.reg");
    const kv::HiveValue* target = edited.value(path, name);
    for (const kv::HiveKey& key : before.keys())
        for (const kv::HiveValue& v : key.values) {
            const kv::HiveValue* now = edited.value(key.path, v.name);
            if (now != target)
                check(now && *now == v, "a value the edit did not touch is kept");
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // "\x01EDIT\x01" splits the file from the edits; without it the whole input is the file.
    constexpr std::string_view Split = "\x01"
                                       "EDIT\x01";
    const std::size_t split = input.find(Split);
    const std::string_view file = input.substr(0, split);
    const std::string_view edits = split == std::string_view::npos ? std::string_view() : input.substr(split + Split.size());

    kv::Hive hive;
    try {
        hive = kv::Hive::parse(file, "fuzz.reg");
    } catch (const kv::HiveFileError& e) {
        check(e.line() >= 1, "a parse error names a line");
        check(std::string_view(e.what()).find("fuzz.reg") != std::string_view::npos, "a parse error names the file");
        return 0;
    }
    check(hive.serialize() == file, "an unchanged hive keeps its bytes");
    roundTrip(hive);
    if (edits.empty())
        return 0;

    // Edits: "path\x01name\x01text", any bytes in each part.
    const std::size_t a = edits.find('\x01');
    const std::size_t b = a == std::string_view::npos ? a : edits.find('\x01', a + 1);
    if (b == std::string_view::npos)
        return 0;
    const std::string_view path = edits.substr(0, a);
    const std::string_view name = edits.substr(a + 1, b - a - 1);
    const std::string_view text = edits.substr(b + 1);
    const kv::Hive before = hive;
    try {
        hive.addKey(path);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    check(hive.hasKey(path), "an added key is there");
    const kv::HiveValue* old = hive.value(path, name);
    const bool unchanged = old && old->type == kv::HiveValue::Type::String && old->text == kv::textFromBytes(text);
    const std::string beforeSet = hive.serialize();
    check(hive.setString(path, name, text), "setString on an existing key");
    const kv::HiveValue* v = hive.value(path, name);
    check(v && v->type == kv::HiveValue::Type::String && v->text == kv::textFromBytes(text), "the stored text reads back");
    if (unchanged)
        check(hive.serialize() == beforeSet, "setting the same text keeps the bytes");
    roundTrip(hive);
    othersKept(before, hive, path, name);
    return 0;
}
