// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/actingas.h"
#include "setup/server.h"
#include "setup/wordrule.h"

namespace kv::setup {

struct ImportCounts {
    unsigned long long imported = 0;
    unsigned long long present = 0;
    unsigned long long duplicates = 0;
    std::map<WordVerdict, unsigned long long> skipped;

    // Everything not imported and not present, empty lines aside.
    unsigned long long skippedTotal() const;
};

// Reads a word list from a file descriptor a line at a time. Memory stays
// bounded whatever the input: a line longer than MaxLineBytes is reported
// as too long and its bytes are passed over, not kept.
class WordListReader {
public:
    explicit WordListReader(int fd);

    // The next line without its '\n' (valid until the next call), or
    // tooLong for one that was passed over. False at the end of the input.
    // Raises std::system_error when reading fails.
    bool next(std::string_view& line, bool& tooLong);
    unsigned long long bytesRead() const { return bytesRead_; }

private:
    bool fill();

    int fd_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::string pending_; // a line spread over more than one read
    bool skipping_ = false;
    bool eof_ = false;
    unsigned long long bytesRead_ = 0;
};

// SetupError when the list ("-": the standard input) cannot be opened for
// reading, so a command can stop before it changes anything. The list is
// opened as the reader could (openNamedFile): as root for a user, nothing
// the user could not read goes into the table.
void checkWordListReadable(const std::string& path, const std::optional<SystemUser>& reader = std::nullopt);

// Imports a word list ("-": the standard input) into kv.kvls in one
// transaction, batchSize rows per INSERT: either every new word goes in or
// the table stays as it was. Words already in the table, compared byte for
// byte, are left alone. The list is opened as for checkWordListReadable.
ImportCounts importWords(const AdminOptions& admin, const std::string& path, std::size_t batchSize,
                         const std::optional<SystemUser>& reader = std::nullopt);

// "Woordenlijst '…' ingelezen: 181.082 woorden toegevoegd, …" and a line per reason.
void reportImport(std::ostream& out, const std::string& path, const ImportCounts& counts);

} // namespace kv::setup
