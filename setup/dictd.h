// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QSet>
#include <QString>
#include <QStringList>

namespace kv::setup {

// What a dictionary file may hold before the import refuses the rest: far
// above the Debian dictionaries (largest entry 652 bytes, index 480 KB and
// 27,000 lines, text 2.2 MB), far below what would take minutes or
// gigabytes. A hostile file costs time and memory in proportion to these.
inline constexpr std::size_t MaxDictdEntryBytes = 64 * 1024;
inline constexpr std::uint64_t MaxDictdTextBytes = 64ull * 1024 * 1024;
inline constexpr std::uint64_t MaxDictdIndexBytes = 32ull * 1024 * 1024;
inline constexpr std::size_t MaxDictdIndexLines = 200000;
inline constexpr std::size_t MaxDictdHeadwordBytes = 256;

// A dictionary file that cannot be read or is damaged; the message, in
// Dutch, names it.
class DictionaryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
// numbers, or whose headword is longer than MaxDictdHeadwordBytes, are
// counted in bad and left out, and so are lines past maxLines.
std::vector<DictdIndexLine> parseDictdIndex(std::string_view text, std::size_t& bad, std::size_t maxLines = MaxDictdIndexLines);

// The Dutch words the import knows: the headwords of the dictionaries
// themselves (each word of a headword, lower case). A line of a meaning
// dictionary is taken for Dutch by its words.
class DutchWords {
public:
    void add(std::string_view headword);
    bool contains(const QString& word) const { return words_.contains(word); }
    // 1 when the line holds one of the small words only Dutch has among the
    // dictionaries' languages ("een", "het", "niet", ...), else the share of
    // its words of three letters or more (of all, when it has none) that are
    // known Dutch words.
    double dutchness(const QString& line) const;
    // More than half Dutch.
    bool looksDutch(const QString& line) const { return dutchness(line) > 0.5; }

private:
    QSet<QString> words_;
};

// Meanings and Translations: Dutch headwords (nld-*); ForeignHeadwords: a
// foreign headword with its Dutch translations (deu-nld, fra-nld, ...).
enum class DictionaryKind { Meanings, Translations, ForeignHeadwords };

// One entry of a dictionary: its first line without the pronunciation
// ("/…/") and part-of-speech mark ("<n>"), and its other lines sorted into
// translation lines (as they stand, to be split by splitTranslations) and
// meaning lines (Dutch definitions, cleaned). Ligatures are folded
// throughout; wiki links keep what they show.
//
// A translation dictionary has translations only. A meaning dictionary
// (WikDict) starts with a translation line, numbered "1." when more follow,
// and puts under each the Dutch definitions of the sense, labelled with their
// own sense numbers ("2.", "[1]", "1. en 2.") or not at all:
//   1. доска                        <- translation 1
//   2. Vlak voorwerp aan een muur   <- definition of sense 2
//   2. тарелка                      <- translation 2
//   [1] Schijfvormig voorwerp       <- definition of sense 1
// A line numbered as the next translation is one when it is not Dutch (in
// another script, with letters Dutch does not use, or not made of Dutch
// words); lines in another script are translations wherever they stand. One
// dictionary writes "N.  [definition] translations" instead. Left out of the
// meanings: what is left of the sense labels ("1 en 2", "1-2", "en 2"), the
// sources' editorial notes ("nog uit te zoeken", "te controleren
// vertalingen"), and lines of fewer than two letters.
struct DictdEntry {
    QString headword;
    QStringList translations;
    QStringList meanings;
};
DictdEntry parseDictdEntry(std::string_view text, DictionaryKind kind, const DutchWords& dutch);

// The translations on one line: split at commas, gender and part-of-speech
// marks ("<f>") and stray sense numbers ("2.") taken off, blanks trimmed,
// empty ones and repeats dropped. Linear in the line's length.
QStringList splitTranslations(const QString& line);

// A headword worth keeping: letters only (a word someone could put in a
// puzzle), 2 to 40 of them.
bool isPuzzleWord(const QString& word);

// The entries of an index, each once and in the order of the text, without
// those that cannot be read, each handed to refuse with the reason: larger
// than an entry may be, overlapping another (a real index never does; a
// hostile one would make the same text be parsed again and again), or past
// what the text may hold.
std::vector<DictdIndexLine> readableEntries(std::vector<DictdIndexLine> index,
                                            const std::function<void(const DictdIndexLine&, const std::string&)>& refuse);

// The uncompressed text of a gzip (or dictzip) file, read front to back a
// piece at a time: an entry is read where it lies, nothing else is kept, and
// nothing past MaxDictdTextBytes is inflated. Throws DictionaryError when
// the file cannot be read or is damaged.
class DictdText {
public:
    explicit DictdText(const std::string& path);
    ~DictdText();
    DictdText(const DictdText&) = delete;
    DictdText& operator=(const DictdText&) = delete;

    // The bytes [offset, offset + length) into out; offsets must not go
    // back. False when the text ends before them (out then holds nothing).
    bool read(std::uint64_t offset, std::size_t length, std::string& out);

private:
    struct File;
    std::unique_ptr<File> file_;
};

} // namespace kv::setup
