// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

namespace kv::setup {

// A number as a dictd index writes it: base 64, most significant digit first,
// digits "A".."Z", "a".."z", "0".."9", "+", "/".
std::optional<std::uint64_t> dictdNumber(std::string_view text);

// One line of a .index file: the (normalised) headword and where its entry
// lies in the uncompressed .dict text.
struct DictdIndexLine {
    std::string headword;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};
// The lines of an index; lines that do not have three fields with valid
// numbers are counted in bad and left out.
std::vector<DictdIndexLine> parseDictdIndex(std::string_view text, std::size_t& bad);

// One entry of a dictionary: its first line without the pronunciation
// ("/…/") and part-of-speech mark ("<n>"), then its other lines, sorted into
// numbered ("1. text", the number taken off; also "[1. text] rest", whose
// rest is a plain line) and plain ones. Ligatures are
// folded throughout.
struct DictdEntry {
    QString headword;
    QStringList plain;
    QStringList numbered;
};
DictdEntry parseDictdEntry(std::string_view text);

// The translations on one line: split at commas, gender and part-of-speech
// marks ("<f>") and stray sense numbers ("2.") taken off, blanks trimmed,
// empty ones dropped.
QStringList splitTranslations(const QString& line);

// A headword worth keeping: letters only (a word someone could put in a
// puzzle), 2 to 40 of them.
bool isPuzzleWord(const QString& word);

// The whole uncompressed content of a gzip (or dictzip) file. Throws
// std::runtime_error with a Dutch message naming the file.
std::string readGzipFile(const std::string& path);

} // namespace kv::setup
