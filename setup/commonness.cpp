// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/commonness.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include <QFile>
#include <QString>

#include "db/connection.h"
#include "db/statements.h"
#include "engine/schema.h"
#include "engine/searchforms.h"
#include "engine/searchtable.h"
#include "engine/tablefill.h"
#include "engine/wordquery.h"
#include "platform/namedfile.h"
#include "platform/numbers.h"
#include "setup/provision.h"
#include "setup/readerguard.h"
#include "setup/server.h"
#include "setup/setuperror.h"
#include "setup/wordimport.h"

namespace kv::setup {

namespace {

// The counts, the search table's queue and the triggers that fill it; the
// search table itself only ever comes whole (buildSearchForms).
void createTables(SqlSession& s)
{
    s.exec(createCountTable());
    ensureSearchQueue(s);
    const auto source = s.select(countSourceColumn(), 2);
    if (!source.empty() && (source[0][0] != "255" || source[0][1] != "utf8mb4"))
        s.exec(widenCountSource());
}

} // namespace

std::string installedLexicon()
{
    for (const char* path : LexiconPaths)
        if (std::filesystem::is_regular_file(path))
            return path;
    return {};
}

LexiconCounts readLexicon(const std::string& path)
{
    const ListFile file(path, std::nullopt, unreadableLexicon);
    WordListReader reader(file.fd());
    LexiconCounts lexicon;
    std::string_view line;
    bool tooLong = false;
    try {
        while (reader.next(line, tooLong)) {
            if (tooLong) {
                ++lexicon.lines;
                ++lexicon.bad;
                continue;
            }
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (line.empty())
                continue;
            ++lexicon.lines;
            const std::size_t blank = line.find(' ');
            std::uint32_t count = 0;
            const auto [at, error] = std::from_chars(line.data(), line.data() + (blank == line.npos ? 0 : blank), count);
            if (blank == line.npos || blank + 1 >= line.size() || error != std::errc() || at != line.data() + blank) {
                ++lexicon.bad;
                continue;
            }
            const std::string_view rest = line.substr(blank + 1);
            const std::string_view word = rest.substr(0, rest.find(' '));
            const QString form = countForm(QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())));
            // Only what could be a word of the table: letters, up to its width.
            if (form.isEmpty() || form.size() > 40 || !form.front().isLetter())
                continue;
            std::uint32_t& total = lexicon.counts[form.toStdString()];
            total = count > UINT32_MAX - total ? UINT32_MAX : total + count;
        }
    } catch (const std::system_error& e) {
        throw SetupError("Lexicon '" + path + "' kan niet helemaal worden gelezen (" + e.code().message() + ").");
    }
    lexicon.endedInLine = reader.endedInLine();
    return lexicon;
}

std::string lexiconSource(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(std::filesystem::path(path).filename().string())).toStdString();
}

CommonnessCounts importCommonness(SqlSession& s, const std::string& source, const std::string& path, bool allowFewer)
{
    const LexiconCounts lexicon = readLexicon(path);
    const std::string kept = " De opgeslagen tellingen blijven staan.";
    if (lexicon.counts.empty())
        throw SetupError("Lexicon '" + path + "' bevat geen woordtellingen (regels 'aantal woord …')." + kept);
    if (lexicon.bad * 2 > lexicon.lines)
        throw SetupError("Lexicon '" + path + "' lijkt geen lexicon: " + grouped(lexicon.bad) + " van de " +
                         grouped(lexicon.lines) + " regels zijn niet van de vorm 'aantal woord …'." + kept);
    const std::string insist = " Geef --allow-fewer op om het toch in te lezen.";
    if (lexicon.endedInLine && !allowFewer)
        throw SetupError("Lexicon '" + path + "' houdt midden in een regel op: het is waarschijnlijk een afgebroken kopie." +
                         kept + insist);
    CommonnessCounts counts;
    counts.source = source;
    counts.lines = lexicon.lines;
    counts.bad = lexicon.bad;
    createTables(s);
    s.exec(strictSession());
    inTransaction(s, [&] {
        const auto stored = s.select(countsOfSource(source), 1);
        const std::size_t before = stored.empty() ? 0 : std::stoull(stored[0][0]);
        if (lexicon.counts.size() * 2 < before && !allowFewer)
            throw SetupError("Lexicon '" + path + "' heeft " + grouped(lexicon.counts.size()) +
                             " woordvormen, minder dan de helft van de " + grouped(before) + " die " + source +
                             " eerder gaf: het lijkt onvolledig." + kept + insist);
        s.exec(deleteCounts(source));
        SessionInserter batch(s, insertCountsHead());
        for (const auto& [form, count] : lexicon.counts) {
            batch.add(countRow(source, form, count));
            ++counts.forms;
        }
        batch.flush();
    });
    return counts;
}

void ensureSearchQueue(SqlSession& s)
{
    s.exec(createSearchQueue());
    // Making a trigger waits for every session using kvls: only when one is missing.
    const auto present = s.select(countSearchQueueTriggers(), 1);
    if (!present.empty() && present[0][0] == std::to_string(searchQueueTriggers().size()))
        return;
    for (const Statement& trigger : searchQueueTriggers())
        s.exec(trigger);
}

SearchFormCounts buildSearchForms(ConnectionSession& s)
{
    Connection& c = s.connection();
    createTables(s);
    // A catch-up of the program's holds the table for a moment; the shared
    // reader, which anyone can log in as, is not let hold it longer.
    for (int tries = 0;; ++tries) {
        const auto got = s.select(takeNamedLock(SearchTableLock, tries == 0 ? GiveWaySeconds : 5), 1);
        if (!got.empty() && got[0][0] == "1")
            break;
        if (endReaderHolding(c, ReaderAccount, SearchTableLock))
            continue;
        if (tries == 12)
            throw SetupError("De zoektabel wordt al een minuut door een ander bijgewerkt (vergrendeling " +
                             std::string(SearchTableLock) + "); probeer het later opnieuw.");
    }
    SearchFormCounts counts;
    try {
        // Built beside the table in use and then swapped in in one step: a
        // search never sees it half built, a stop leaves the old one (or, for
        // a first build, none: the program then says the table is missing
        // rather than finding no words), and no old row is deleted one by one.
        s.exec(dropSpareSearchTables());
        s.exec(createNewSearchTable());
        // The words with the queue's last entry, while no write to kvls is
        // under way: every entry up to it is in the words read.
        s.exec(lockWordsForReading());
        std::vector<std::vector<std::string>> words;
        std::string read;
        try {
            read = s.select(lastQueued(), 1).at(0).at(0);
            words = s.select(wordsToForm(), 1);
        } catch (...) {
            s.exec(unlockTables());
            throw;
        }
        s.exec(unlockTables());
        std::unordered_map<std::string, std::uint64_t> known;
        for (const auto& row : s.select(countsPerForm(), 2))
            known[row[0]] = std::stoull(row[1]);
        inTransaction(s, [&] {
            SessionInserter batch(s, insertNewSearchFormsHead());
            for (const auto& row : words) {
                const QString word = QString::fromStdString(row[0]);
                const auto it = known.find(countForm(word).toStdString());
                const std::uint64_t count = it == known.end() ? 0 : std::min<std::uint64_t>(it->second, UINT32_MAX);
                batch.add(searchFormRow(word, Statement(std::to_string(count))));
                counts.counted += count > 0;
                ++counts.words;
            }
            batch.flush();
        });
        // What was written since: into the new table, and still queued, so a
        // stop before the swap leaves it for the old one.
        CatchUpOptions since;
        since.table = "zoekvorm_nieuw";
        since.afterId = std::stoull(read);
        since.takeOff = false;
        since.lock = false;
        const CatchUpResult caught = catchUpSearchTable([&](const Statement& st, Rows& r) { return c.run(st, r); }, since);
        if (caught.status != CatchUpResult::Status::Done)
            throw SetupError("Opdracht aan de server mislukt: " + caught.outcome.errorText);
        const bool replacing = s.select(searchTableExists(), 1).at(0).at(0) != "0";
        s.exec(swapInNewSearchTable(replacing));
        s.exec(dropOldSearchTable());
        s.exec(takeOffQueue(caught.lastId));
    } catch (...) {
        c.run(releaseNamedLock(SearchTableLock));
        throw;
    }
    c.run(releaseNamedLock(SearchTableLock));
    return counts;
}

void setUpWordSearch(const AdminOptions& admin, const std::string& lexicon, bool required, bool allowFewer, std::ostream& out)
{
    const std::string path = lexicon.empty() ? installedLexicon() : lexicon;
    if (path.empty() && required)
        throw SetupError("Geen woordtellingen gevonden (" + std::string(LexiconPaths[0]) +
                         "). Installeer ze met scripts/deps.sh of apt install frogdata, of geef --lexicon BESTAND.");
    Connection connection;
    logInAsAdmin(connection, admin);
    execute(connection, useWordDatabase());
    ConnectionSession session(connection);
    try {
        if (path.empty()) {
            out << "Geen woordtellingen (pakket frogdata); gangbaarheid overgeslagen.\n";
        } else {
            try {
                const CommonnessCounts c = importCommonness(session, lexiconSource(path), path, allowFewer);
                out << c.source << ": " << grouped(c.lines) << " woordvormen gelezen, " << grouped(c.forms)
                    << " tellingen opgeslagen";
                if (c.bad)
                    out << " (" << grouped(c.bad) << " regels overgeslagen)";
                out << ".\n";
            } catch (const SetupError& e) {
                if (required)
                    throw;
                // The search table is still worth building, with the counts there are.
                out << e.what() << "\n";
            }
        }
        const SearchFormCounts f = buildSearchForms(session);
        out << "Zoektabel: " << grouped(f.words) << " woorden, waarvan " << grouped(f.counted) << " met een telling.\n";
    } catch (const SetupError&) {
        throw;
    } catch (const std::exception& e) {
        throw SetupError(std::string("Gangbaarheid niet ingelezen: ") + e.what());
    }
}

} // namespace kv::setup
