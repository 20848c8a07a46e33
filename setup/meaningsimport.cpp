// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/meaningsimport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "db/connection.h"
#include "db/statements.h"
#include "engine/meaningterms.h"
#include "engine/tablefill.h"
#include "platform/namedfile.h"
#include "platform/numbers.h"
#include "setup/dictd.h"

namespace kv::setup {

namespace fs = std::filesystem;

namespace {

constexpr const char* MeaningLanguages[] = {"bul", "ell", "fin", "ind", "ita", "lat", "lit", "pol", "por", "rus", "spa", "swe"};
constexpr const char* TranslationLanguages[] = {"eng", "fra", "deu"};
// The column widths of the tables, in characters.
constexpr qsizetype MaxMeaning = 1000;
constexpr qsizetype MaxTranslation = 100;
constexpr qsizetype MaxToken = 40;

std::string readPlainFile(const std::string& path)
{
    const NamedFile file = openNamedFile(path, std::nullopt);
    if (!file.fd.valid())
        throw std::runtime_error("Woordenboek '" + path + "' kan niet worden gelezen (" + file.reason + ").");
    try {
        return readAll(file.fd);
    } catch (const std::system_error& e) {
        throw std::runtime_error("Woordenboek '" + path + "' kan niet worden gelezen (" + e.code().message() + ").");
    }
}

std::string lower(const QString& word)
{
    return word.toLower().toStdString();
}

// What is in the tables already, so a second run adds nothing.
struct Present {
    std::unordered_set<std::string> meanings; // woord \x1f tekst
    std::unordered_map<std::string, unsigned> lastNr; // lower-case woord -> highest nr
    std::unordered_set<std::string> translations; // woord \x1f taal \x1f vertaling
};

std::string meaningKey(const std::string& word, const std::string& text)
{
    return word + '\x1f' + text;
}

std::string translationKey(const std::string& word, const std::string& language, const std::string& translation)
{
    return word + '\x1f' + language + '\x1f' + translation;
}

Present readPresent(SqlSession& s)
{
    Present p;
    for (const auto& row : s.select(allMeaningLines(), 3)) {
        p.meanings.insert(meaningKey(row[0], row[2]));
        unsigned& last = p.lastNr[lower(QString::fromStdString(row[0]))];
        last = std::max(last, static_cast<unsigned>(std::stoul(row[1])));
    }
    for (const auto& row : s.select(allTranslations(), 3))
        p.translations.insert(translationKey(row[0], row[1], row[2]));
    return p;
}

SourceCounts importSource(SqlSession& s, const DictionarySource& source, Present& present,
                          const std::function<void(const std::string&, std::size_t, std::size_t)>& progress)
{
    SourceCounts counts;
    counts.name = source.name;
    const std::string dict = readGzipFile(source.dictPath);
    std::vector<DictdIndexLine> index = parseDictdIndex(readPlainFile(source.indexPath), counts.badIndexLines);
    // An entry may be indexed under several forms; it counts once.
    std::sort(index.begin(), index.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    index.erase(std::unique(index.begin(), index.end(),
                            [](const auto& a, const auto& b) { return a.offset == b.offset && a.length == b.length; }),
                index.end());

    SessionInserter meanings(s, insertMeaningsHead());
    SessionInserter tokens(s, insertTokensHead());
    SessionInserter translations(s, insertTranslationsHead());

    for (std::size_t i = 0; i < index.size(); ++i) {
        if (progress && (i % 500 == 0 || i + 1 == index.size()))
            progress(source.name, i + 1, index.size());
        const DictdIndexLine& line = index[i];
        if (line.offset > dict.size() || line.length > dict.size() - line.offset) {
            ++counts.badIndexLines;
            continue;
        }
        const DictdEntry entry = parseDictdEntry(std::string_view(dict).substr(line.offset, line.length));
        if (!isPuzzleWord(entry.headword)) {
            ++counts.otherHeadwords;
            continue;
        }
        ++counts.headwords;
        const std::string word = entry.headword.toStdString();

        QStringList translated;
        for (const QString& l : entry.plain)
            translated << splitTranslations(l);
        if (source.kind == DictionarySource::Kind::Translations) {
            for (const QString& l : entry.numbered)
                translated << splitTranslations(l);
        } else {
            for (const QString& definition : entry.numbered) {
                const std::string text = shortened(definition, MaxMeaning).toStdString();
                if (!present.meanings.insert(meaningKey(word, text)).second) {
                    ++counts.meaningsPresent;
                    continue;
                }
                const unsigned nr = ++present.lastNr[lower(entry.headword)];
                meanings.add(meaningRow(word, nr, text));
                ++counts.meanings;
                for (const QString& token : searchTokens(definition)) {
                    if (token.size() > MaxToken)
                        continue;
                    tokens.add(tokenRow(token.toStdString(), word, nr));
                    ++counts.tokens;
                }
            }
        }
        translated.removeDuplicates();
        for (const QString& t : translated) {
            if (t.size() > MaxTranslation)
                continue;
            const std::string text = t.toStdString();
            if (!present.translations.insert(translationKey(word, source.language, text)).second) {
                ++counts.translationsPresent;
                continue;
            }
            translations.add(translationRow(word, source.language, text));
            ++counts.translations;
        }
    }
    meanings.flush();
    tokens.flush();
    translations.flush();
    return counts;
}

} // namespace

void ConnectionSession::exec(const Statement& statement)
{
    if (const Outcome outcome = connection_.run(statement); !outcome.ok())
        throw std::runtime_error("Opdracht aan de server mislukt: " + outcome.errorText);
}

std::vector<std::vector<std::string>> ConnectionSession::select(const Statement& statement, std::size_t columns)
{
    Result result;
    if (const Outcome outcome = connection_.run(statement, &result); !outcome.ok() || result.isNull())
        throw std::runtime_error("Opdracht aan de server mislukt: " + outcome.errorText);
    std::vector<std::vector<std::string>> rows;
    while (result.next()) {
        std::vector<std::string> values;
        for (std::size_t i = 0; i < columns; ++i)
            values.push_back(std::string(result.column(static_cast<unsigned>(i)).value_or(std::string_view())));
        rows.push_back(std::move(values));
    }
    return rows;
}

SessionInserter::SessionInserter(SqlSession& session, Statement head)
    : session_(session)
    , batch_(std::move(head), 1000)
{ }

void SessionInserter::add(const Statement& row)
{
    if (batch_.add(row))
        flush();
}

void SessionInserter::flush()
{
    if (!batch_.empty())
        session_.exec(batch_.take());
}

void inTransaction(SqlSession& session, const std::function<void()>& body)
{
    session.exec(startTransaction());
    try {
        body();
        session.exec(commit());
    } catch (...) {
        try {
            session.exec(rollback());
        } catch (...) {
        }
        throw;
    }
}

std::vector<DictionarySource> installedDictionaries(const std::string& dir)
{
    std::vector<DictionarySource> sources;
    auto add = [&](const char* language, DictionarySource::Kind kind) {
        const std::string name = std::string("nld-") + language;
        const fs::path base = fs::path(dir) / ("freedict-" + name);
        std::error_code ec;
        if (fs::is_regular_file(base.string() + ".index", ec) && fs::is_regular_file(base.string() + ".dict.dz", ec))
            sources.push_back({name, language, base.string() + ".index", base.string() + ".dict.dz", kind});
    };
    for (const char* l : MeaningLanguages)
        add(l, DictionarySource::Kind::Meanings);
    for (const char* l : TranslationLanguages)
        add(l, DictionarySource::Kind::Translations);
    return sources;
}

std::vector<SourceCounts> importMeanings(SqlSession& session, const std::vector<DictionarySource>& sources,
                                         const std::function<void(const std::string&, std::size_t, std::size_t)>& progress)
{
    for (const Statement& create : createMeaningTables())
        session.exec(create);
    // A value that does not fit must fail the import, not be cut.
    session.exec(strictSession());
    Present present = readPresent(session);
    std::vector<SourceCounts> all;
    for (const DictionarySource& source : sources)
        inTransaction(session, [&] { all.push_back(importSource(session, source, present, progress)); });
    return all;
}

std::string describe(const SourceCounts& c)
{
    std::string line = c.name + ": " + grouped(c.headwords) + " woorden";
    if (c.meanings || c.meaningsPresent)
        line += ", " + grouped(c.meanings) + " betekenissen toegevoegd (" + grouped(c.meaningsPresent) + " al aanwezig, " +
            grouped(c.tokens) + " zoekwoorden)";
    line += ", " + grouped(c.translations) + " vertalingen toegevoegd (" + grouped(c.translationsPresent) + " al aanwezig)";
    if (c.otherHeadwords)
        line += "; " + grouped(c.otherHeadwords) + " overgeslagen (geen los woord)";
    if (c.badIndexLines)
        line += "; " + grouped(c.badIndexLines) + " onleesbare indexregels";
    return line + ".";
}

} // namespace kv::setup
