// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/wordimport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/connection.h"
#include "db/statements.h"
#include "platform/namedfile.h"
#include "platform/numbers.h"
#include "setup/provision.h"
#include "setup/setuperror.h"

namespace kv::setup {

namespace {

// Shows a percentage on stderr only when stderr is a terminal and total is above zero, which also
// keeps at() from dividing by zero.
class Progress {
public:
    Progress(const char* what, unsigned long long total)
        : what_(what)
        , total_(total)
        , shown_(total > 0 && ::isatty(STDERR_FILENO) == 1)
    { }
    void at(unsigned long long done)
    {
        if (!shown_)
            return;
        // A value of done past total counts as 100%. Example: 512 KiB of 2 MiB gives 25. A line is
        // written only when the percentage changes, so at most 101 times.
        const int percent = static_cast<int>(std::min(done, total_) * 100 / total_);
        if (percent != last_) {
            std::fprintf(stderr, "\r%s: %3d%%", what_, percent);
            std::fflush(stderr);
            last_ = percent;
        }
    }
    ~Progress()
    {
        // Ends the "\r" line only if at least one percentage was printed.
        if (shown_ && last_ >= 0)
            std::fputs("\n", stderr);
    }

private:
    const char* what_;
    unsigned long long total_;
    bool shown_;
    int last_ = -1;
};

// The list's file descriptor, closed unless it is the standard input.
class ListFile {
public:
    // For "-", file_ stays invalid and fd() falls back to the standard input. size_ is set only
    // for a regular file, so a pipe leaves it 0 and turns progress off.
    ListFile(const std::string& path, const std::optional<SystemUser>& reader)
    {
        if (path == "-")
            return;
        NamedFile file = openNamedFile(path, reader);
        if (file.error == EISDIR)
            throw SetupError("Woordenlijst '" + path + "' is een map, geen bestand.");
        if (!file.fd.valid())
            throw SetupError("Woordenlijst '" + path + "' kan niet worden gelezen (" + file.reason + ").");
        file_ = std::move(file.fd);
        struct stat info { };
        if (::fstat(file_.get(), &info) == 0 && S_ISREG(info.st_mode))
            size_ = static_cast<unsigned long long>(info.st_size);
    }

    int fd() const { return file_.valid() ? file_.get() : STDIN_FILENO; }
    // Bytes of a regular file, else 0.
    unsigned long long size() const { return size_; }

private:
    UniqueFd file_;
    unsigned long long size_ = 0;
};

// What the import knows of a word it has met.
enum class Seen : unsigned char { InTable, InTableAndList, Added };

constexpr std::size_t ReadSize = 64 * 1024;

} // namespace

unsigned long long ImportCounts::skippedTotal() const
{
    unsigned long long n = duplicates;
    for (const auto& [verdict, count] : skipped)
        if (verdict != WordVerdict::Empty)
            n += count;
    return n;
}

WordListReader::WordListReader(int fd)
    : fd_(fd)
    , buffer_(ReadSize)
{ }

bool WordListReader::fill()
{
    for (;;) {
        // Reads into the whole buffer, ReadSize bytes at most, and starts the buffer over.
        const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        // A read interrupted by a signal is retried. Any other failure throws std::system_error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::system_error(errno, std::generic_category());
        begin_ = 0;
        end_ = static_cast<std::size_t>(n);
        bytesRead_ += end_;
        // Zero bytes means end of input.
        return n > 0;
    }
}

bool WordListReader::next(std::string_view& line, bool& tooLong)
{
    // Clearing pending_ here invalidates a line returned from pending_ by the previous call.
    pending_.clear();
    for (;;) {
        // After read returns 0 once, eof_ stops further reads.
        if (begin_ == end_ && (eof_ || !fill())) {
            eof_ = true;
            // A last line without a line break.
            if (skipping_ || !pending_.empty()) {
                tooLong = skipping_;
                skipping_ = false;
                line = tooLong ? std::string_view() : std::string_view(pending_);
                return true;
            }
            return false;
        }
        const char* start = buffer_.data() + begin_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        const std::size_t length = newline ? static_cast<std::size_t>(newline - start) : end_ - begin_;
        begin_ += newline ? length + 1 : length;
        // Once a line's bytes exceed MaxLineBytes, its pending bytes are dropped and the rest are
        // skipped up to the next '\n'. This keeps memory bounded.
        if (!skipping_ && pending_.size() + length > MaxLineBytes) {
            skipping_ = true;
            pending_.clear();
        }
        if (!newline) {
            if (!skipping_)
                pending_.append(start, length);
            continue;
        }
        tooLong = skipping_;
        skipping_ = false;
        if (tooLong) {
            line = std::string_view();
        } else if (pending_.empty()) {
            line = std::string_view(start, length);
        } else {
            pending_.append(start, length);
            line = pending_;
        }
        return true;
    }
}

void checkWordListReadable(const std::string& path, const std::optional<SystemUser>& reader)
{
    // Opening and closing the list throws the same SetupError that importWords would, before
    // anything is changed.
    const ListFile list(path, reader);
}

ImportCounts importWords(const AdminOptions& admin, const std::string& path, std::size_t batchSize,
                         const std::optional<SystemUser>& reader)
{
    // A list that cannot be opened stops the import before the server is touched.
    ListFile list(path, reader);

    // The list is opened before the connection, so an unreadable list fails before the server is
    // contacted.
    Connection s;
    logInAsAdmin(s, admin);
    checkTableLayout(s);
    // Strict mode: a value that does not fit must fail the import, not be cut.
    execute(s, strictSession());
    // A table another session holds must give the server's own answer
    // before the connection's 15 s read timeout reports a lost server.
    execute(s, lockWaitsAtMost(10));
    execute(s, startTransaction());
    ImportCounts counts;
    try {
        // Byte-wise, unlike the table's collation: "Bob" is not "bob" and
        // "idee" is not "ideé". The shared locks keep another import from
        // adding the same words meanwhile.
        std::unordered_map<std::string, Seen> seen;
        for (auto& row : rows(s, lockedWords()))
            if (!row.empty())
                seen.emplace(std::move(row[0]), Seen::InTable);

        RowBatch batch(insertWordsHead(), batchSize);
        // The count is taken before take(), which empties the batch.
        auto flush = [&] {
            if (batch.empty())
                return;
            const std::size_t added = batch.size();
            execute(s, batch.take());
            counts.imported += added;
        };

        Progress progress("Woorden toevoegen", list.size());
        WordListReader reader(list.fd());
        std::string_view line;
        bool tooLong = false;
        bool first = true;
        try {
            while (reader.next(line, tooLong)) {
                // A UTF-8 byte-order mark is stripped from the first line only.
                if (first && line.substr(0, 3) == "\xEF\xBB\xBF")
                    line.remove_prefix(3);
                first = false;
                if (tooLong) {
                    ++counts.skipped[WordVerdict::LineTooLong];
                    continue;
                }
                const std::string_view entry = trimEntry(line);
                const WordCheck check = checkWord(entry);
                if (check.verdict != WordVerdict::Accepted) {
                    ++counts.skipped[check.verdict];
                    continue;
                }
                // The stored state decides the count. A table word met in the list the first time
                // counts as present once; any later repeat counts as a duplicate. Example: "kat"
                // in the table and twice in the list gives present 1 and duplicates 1.
                auto [it, fresh] = seen.try_emplace(std::string(entry), Seen::Added);
                if (!fresh) {
                    if (it->second == Seen::InTable) {
                        it->second = Seen::InTableAndList;
                        ++counts.present;
                    } else {
                        ++counts.duplicates;
                    }
                    continue;
                }
                // add() returns true when the batch is full. That batch is then sent, and progress
                // advances once per batch.
                if (batch.add(wordRow(entry, check.length))) {
                    flush();
                    progress.at(reader.bytesRead());
                }
            }
        } catch (const std::system_error& e) {
            // A read failure becomes a SetupError. The outer handler then rolls the transaction
            // back.
            throw SetupError("Woordenlijst '" + path + "' kan niet worden gelezen (" + e.code().message() +
                             "); de woordentabel is niet gewijzigd.");
        }
        // Sends the last, partial batch before the commit.
        flush();
        progress.at(reader.bytesRead());
        execute(s, commit());
    } catch (...) {
        // Best effort: a lost connection rolls back on the server by itself.
        try {
            // A failing rollback is ignored, so the original exception is the one rethrown.
            execute(s, rollback());
        } catch (...) {
        }
        throw;
    }
    return counts;
}

void reportImport(std::ostream& out, const std::string& path, const ImportCounts& c)
{
    // Empty lines are counted in skipped, so they appear in the per-reason lines but not in the
    // total.
    out << "Woordenlijst '" << path << "' ingelezen: " << grouped(c.imported) << " woorden toegevoegd, " << grouped(c.present)
        << " al aanwezig, " << grouped(c.skippedTotal()) << " overgeslagen.\n";
    for (const auto& [verdict, count] : c.skipped)
        out << "  " << verdictText(verdict) << ": " << grouped(count) << "\n";
    if (c.duplicates)
        out << "  dubbel in de lijst: " << grouped(c.duplicates) << "\n";
}

} // namespace kv::setup
