// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/commonness.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <sstream>
#include <system_error>

#include <QString>

#include "db/connection.h"
#include "db/statements.h"
#include "engine/searchforms.h"
#include "engine/tablefill.h"
#include "engine/wordquery.h"
#include "platform/namedfile.h"
#include "platform/numbers.h"
#include "setup/server.h"
#include "setup/setuperror.h"

namespace kv::setup {

namespace {

void createTables(SqlSession& s)
{
    for (const Statement& create : createSearchTables())
        s.exec(create);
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
    const NamedFile file = openNamedFile(path, std::nullopt);
    if (!file.fd.valid())
        throw SetupError("Kan " + path + " niet lezen (" + file.reason + ").");
    std::istringstream in;
    try {
        in.str(readAll(file.fd));
    } catch (const std::system_error& e) {
        throw SetupError("Kan " + path + " niet lezen (" + e.code().message() + ").");
    }
    LexiconCounts lexicon;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        ++lexicon.lines;
        const std::size_t blank = line.find(' ');
        const std::size_t end = blank == std::string::npos ? std::string::npos : line.find(' ', blank + 1);
        std::uint32_t count = 0;
        const auto [at, error] = std::from_chars(line.data(), line.data() + (blank == std::string::npos ? 0 : blank), count);
        if (blank == std::string::npos || blank + 1 >= line.size() || error != std::errc() || at != line.data() + blank) {
            ++lexicon.bad;
            continue;
        }
        const QString word = QString::fromUtf8(
            line.data() + blank + 1, static_cast<qsizetype>((end == std::string::npos ? line.size() : end) - blank - 1));
        const QString form = countForm(word);
        // Only what could be a word of the table: letters, up to its width.
        if (form.isEmpty() || form.size() > 40 || !form.front().isLetter())
            continue;
        std::uint32_t& total = lexicon.counts[form.toStdString()];
        total = count > UINT32_MAX - total ? UINT32_MAX : total + count;
    }
    if (in.bad())
        throw SetupError("Kan " + path + " niet helemaal lezen.");
    return lexicon;
}

CommonnessCounts importCommonness(SqlSession& s, const std::string& source, const std::string& path)
{
    const LexiconCounts lexicon = readLexicon(path);
    CommonnessCounts counts;
    counts.source = source;
    counts.lines = lexicon.lines;
    counts.bad = lexicon.bad;
    createTables(s);
    inTransaction(s, [&] {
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

SearchFormCounts buildSearchForms(SqlSession& s)
{
    createTables(s);
    SearchFormCounts counts;
    const auto words = s.select(wordsToForm(), 1);
    // Built beside the table in use and then swapped in in one step: a
    // search never sees it half built, a failure leaves the old one, and no
    // old row has to be deleted one by one.
    s.exec(dropSpareSearchTables());
    s.exec(createNewSearchTable());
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
    s.exec(swapInNewSearchTable());
    s.exec(dropOldSearchTable());
    return counts;
}

void setUpWordSearch(const AdminOptions& admin, const std::string& lexicon, bool required, std::ostream& out)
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
            const CommonnessCounts c = importCommonness(session, std::filesystem::path(path).filename().string(), path);
            out << c.source << ": " << grouped(c.lines) << " woordvormen gelezen, " << grouped(c.forms)
                << " tellingen opgeslagen";
            if (c.bad)
                out << " (" << grouped(c.bad) << " regels overgeslagen)";
            out << ".\n";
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
