// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/meaningsimport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include <unistd.h>

#include "db/connection.h"
#include "db/statements.h"
#include "engine/clueanalysis.h"
#include "engine/meaningterms.h"
#include "engine/tablefill.h"
#include "platform/namedfile.h"
#include "platform/numbers.h"
#include "setup/dictd.h"
#include "setup/wordimport.h"

namespace kv::setup {

namespace fs = std::filesystem;

namespace {

// Dictionaries from Dutch that are read for their definitions, as nld-<code> with Kind::Meanings.
constexpr const char* MeaningLanguages[] = {"bul", "ell", "fin", "ind", "ita", "lat", "lit", "pol", "por", "rus", "spa", "swe"};
// Dictionaries from Dutch that are read only for translations into these languages, with
// Kind::Translations.
constexpr const char* TranslationLanguages[] = {"eng", "fra", "deu"};
// Dictionaries into Dutch: the Dutch words under one foreign headword are
// translations of it too, and near-synonyms of each other ("kalt": kil, koud).
constexpr const char* IntoDutchLanguages[] = {"eng", "fra", "deu", "ell", "fin", "pol", "swe"};
// The column widths of the tables, in characters.
constexpr qsizetype MaxMeaning = 1000;
// Also the limit for a foreign headword stored as a translation.
constexpr qsizetype MaxTranslation = 100;
// Search tokens longer than this are dropped rather than stored.
constexpr qsizetype MaxToken = 40;
// Refused entries named in the report, per source.
constexpr std::size_t RefusedExamples = 5;

// Lower case is the key of the per-word numbering, so "Bever" and "bever" share one sequence of
// nr.
std::string lower(const QString& word)
{
    return word.toLower().toStdString();
}

// An index file, at most MaxDictdIndexBytes of it; past that its lines are
// left out (and counted).
struct IndexFile {
    std::vector<DictdIndexLine> lines;
    // Unparseable lines, plus one when the file was cut.
    std::size_t bad = 0;
    bool cut = false;
};

// Reads one byte more than MaxDictdIndexBytes, so a file of exactly that size is told from a
// larger one; EINTR is retried and a read of zero ends the loop.
IndexFile readIndex(const std::string& path)
{
    const NamedFile file = openNamedFile(path, std::nullopt);
    if (!file.fd.valid())
        throw DictionaryError("Woordenboek '" + path + "' kan niet worden gelezen (" + file.reason + ").");
    std::string text(static_cast<std::size_t>(MaxDictdIndexBytes) + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(file.fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw DictionaryError("Woordenboek '" + path + "' kan niet worden gelezen (" + std::strerror(errno) + ").");
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    IndexFile index;
    // Past the limit, the text is cut before the last newline within it: with a limit of 10 and a
    // newline at offset 7, 7 bytes remain; with no newline, nothing remains.
    if (text.size() > MaxDictdIndexBytes) {
        index.cut = true;
        text.resize(text.rfind('\n', MaxDictdIndexBytes) == std::string::npos ? 0 : text.rfind('\n', MaxDictdIndexBytes));
    }
    index.lines = parseDictdIndex(text, index.bad);
    index.bad += index.cut;
    return index;
}

// Fields are joined by the unit separator, so two different pairs give two different keys as long
// as neither field contains that byte.
std::string meaningKey(const std::string& word, const std::string& text)
{
    return word + '\x1f' + text;
}

std::string translationKey(const std::string& word, const std::string& language, const std::string& translation)
{
    return word + '\x1f' + language + '\x1f' + translation;
}

// What the tables held before the import, to tell what it adds and what it
// replaces.
struct Before {
    std::unordered_set<std::string> meanings; // woord \x1f tekst
    std::unordered_set<std::string> translations; // woord \x1f taal \x1f vertaling
    std::size_t tokens = 0; // rows of betekenis_woord: they change with how lines are read
};

Before readBefore(SqlSession& s)
{
    Before b;
    // The middle column is not part of the key: meanings are told apart by word and text alone.
    for (const auto& row : s.select(allMeaningLines(), 3))
        b.meanings.insert(meaningKey(row[0], row[2]));
    for (const auto& row : s.select(allTranslations(), 3))
        b.translations.insert(translationKey(row[0], row[1], row[2]));
    // The count comes back as text and is parsed as a decimal number.
    for (const auto& row : s.select(countMeaningTokens(), 1))
        b.tokens = std::strtoull(row[0].c_str(), nullptr, 10);
    return b;
}

// What the new tables will hold: each line once, numbered per word, and
// their rows as SQL values.
struct Stored {
    std::unordered_set<std::string> meanings;
    std::unordered_map<std::string, unsigned> lastNr; // lower-case woord -> highest nr
    std::unordered_set<std::string> translations;
    std::vector<Statement> meaningRows;
    std::vector<Statement> tokenRows;
    std::vector<Statement> translationRows;

    // What one source adds, once it has been read to its end.
    void take(Stored&& source)
    {
        // importSource puts a key into added only when stored lacks it, so every key of source
        // moves over.
        meanings.merge(source.meanings);
        translations.merge(source.translations);
        // The source started each word's count from this one's, so its numbers are the higher and
        // overwrite.
        for (const auto& [word, nr] : source.lastNr)
            lastNr[word] = nr;
        auto append = [](std::vector<Statement>& to, std::vector<Statement>& from) {
            to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        };
        append(meaningRows, source.meaningRows);
        append(tokenRows, source.tokenRows);
        append(translationRows, source.translationRows);
    }
};

std::vector<DictdIndexLine> entriesToRead(std::vector<DictdIndexLine> index, SourceCounts& counts)
{
    // Each refused entry is counted under its reason; the first RefusedExamples are kept, by
    // headword, for the report.
    return readableEntries(std::move(index), [&](const DictdIndexLine& line, const std::string& why) {
        ++counts.refused[why];
        if (counts.refusedExamples.size() < RefusedExamples)
            counts.refusedExamples.emplace_back(line.headword, why);
    });
}

// The translations on an entry's lines, each once.
QStringList entryTranslations(const DictdEntry& entry)
{
    QStringList all;
    for (const QString& l : entry.translations)
        all << splitTranslations(l);
    // removeDuplicates keeps each translation's first occurrence, so the order of the entry's
    // lines is kept.
    all.removeDuplicates();
    return all;
}

// One row of vertaling, unless this import or an earlier one has it.
void addTranslation(const std::string& word, const std::string& language, const std::string& translation, const Before& before,
                    const Stored& stored, Stored& added, SourceCounts& counts)
{
    const std::string key = translationKey(word, language, translation);
    // A key found in stored came from an earlier source of this run, and one that insert rejects
    // came earlier in this source; either way no second row is made.
    if (stored.translations.count(key) || !added.translations.insert(key).second) {
        ++counts.translationsPresent;
        return;
    }
    (before.translations.count(key) ? counts.translationsPresent : counts.translations) += 1;
    // Keys the tables held before count as present but still get a row, since the tables are
    // rebuilt from the whole set.
    added.translationRows.push_back(translationRow(word, language, translation));
}

// A foreign headword's Dutch words as translations of it: "kalt" under
// "kil" and under "koud", in the headword's language.
void addForeignHeadword(const DictdEntry& entry, const DictionarySource& source, const Before& before, const Stored& stored,
                        Stored& added, SourceCounts& counts)
{
    // Empty or overlong headwords count as other headwords; for "kalt" in deu-nld with kil and
    // koud, the rows are (kil, deu, kalt) and (koud, deu, kalt), made only for Dutch words that
    // pass isPuzzleWord.
    if (entry.headword.isEmpty() || entry.headword.size() > MaxTranslation) {
        ++counts.otherHeadwords;
        return;
    }
    ++counts.headwords;
    for (const QString& d : entryTranslations(entry))
        if (isPuzzleWord(d))
            addTranslation(d.toStdString(), source.language, entry.headword.toStdString(), before, stored, added, counts);
}

// Adds rows and keys only to added, and only reads stored and before, so the caller can drop added
// when a DictionaryError escapes.
SourceCounts importSource(const DictionarySource& source, const IndexFile& index, const DutchWords& dutch, const Before& before,
                          const Stored& stored, Stored& added,
                          const std::function<void(const std::string&, std::size_t, std::size_t)>& progress)
{
    SourceCounts counts;
    counts.name = source.name;
    counts.badIndexLines = index.bad;
    const std::vector<DictdIndexLine> entries = entriesToRead(index.lines, counts);
    DictdText dict(source.dictPath);

    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Progress comes every 500 entries and at the last, counted from one: 1, 501, 1001, …,
        // entries.size().
        if (progress && (i % 500 == 0 || i + 1 == entries.size()))
            progress(source.name, i + 1, entries.size());
        const DictdIndexLine& line = entries[i];
        // An entry whose bytes cannot be read at its offset counts as a bad index line and is
        // skipped.
        if (!dict.read(line.offset, static_cast<std::size_t>(line.length), text)) {
            ++counts.badIndexLines;
            continue;
        }
        const DictdEntry entry = parseDictdEntry(text, source.kind, dutch);
        if (source.kind == DictionarySource::Kind::ForeignHeadwords) {
            addForeignHeadword(entry, source, before, stored, added, counts);
            continue;
        }
        // Dutch headwords that are not puzzle words give neither meanings nor translations.
        if (!isPuzzleWord(entry.headword)) {
            ++counts.otherHeadwords;
            continue;
        }
        ++counts.headwords;
        const std::string word = entry.headword.toStdString();

        for (const QString& definition : entry.meanings) {
            // The word itself says nothing about it (a translation that is the same word).
            if (definition.compare(entry.headword, Qt::CaseInsensitive) == 0)
                continue;
            // Shortened to the column's width before keying, so two definitions that differ only
            // past MaxMeaning become one line.
            const std::string shown = shortened(definition, MaxMeaning).toStdString();
            const std::string key = meaningKey(word, shown);
            if (stored.meanings.count(key) || !added.meanings.insert(key).second) {
                ++counts.meaningsPresent;
                continue;
            }
            (before.meanings.count(key) ? counts.meaningsPresent : counts.meanings) += 1;
            const std::string lowered = lower(entry.headword);
            // A word's first line in this source continues from the number stored holds: if stored
            // has bever up to 2, two new lines here get 3 and 4.
            if (!added.lastNr.count(lowered))
                if (const auto it = stored.lastNr.find(lowered); it != stored.lastNr.end())
                    added.lastNr[lowered] = it->second;
            const unsigned nr = ++added.lastNr[lowered];
            added.meaningRows.push_back(meaningRow(word, nr, shown));
            // A clue's word also finds the line through the lemmas and
            // compound heads of its words ("knaagdier" in "knaagdiertje").
            QStringList tokens = searchTokens(definition);
            const QStringList names = writtenAsNames(definition); // Griekenland is no kind of land
            // Iterates over a copy because word parts are appended to tokens inside the loop;
            // tokens the definition writes as names get no parts, and a part counts only with
            // three or more letters and a Dutch headword.
            for (const QString& token : QStringList(tokens))
                if (!names.contains(token))
                    tokens << meaningWordParts(token, [&](const QString& w) { return w.size() >= 3 && dutch.contains(w); });
            tokens.removeDuplicates();
            for (const QString& token : tokens) {
                // Overlong tokens are left out and not counted.
                if (token.size() > MaxToken)
                    continue;
                added.tokenRows.push_back(tokenRow(token.toStdString(), word, nr));
                ++counts.tokens;
            }
        }
        // Translations longer than MaxTranslation are left out and not counted.
        for (const QString& t : entryTranslations(entry))
            if (t.size() <= MaxTranslation)
                addTranslation(word, source.language, t.toStdString(), before, stored, added, counts);
    }
    return counts;
}

} // namespace

SessionInserter::SessionInserter(SqlSession& session, Statement head)
    : session_(session)
    , batch_(std::move(head), 1000)
{ }

void SessionInserter::add(const Statement& row)
{
    // When batch_.add returns true the batch is sent at once; flush must follow the last row, or
    // the rest stays unsent.
    if (batch_.add(row))
        flush();
}

void SessionInserter::flush()
{
    // An empty batch sends nothing.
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
        // A failing rollback is swallowed, so the error from body or commit is the one rethrown.
        try {
            session.exec(rollback());
        } catch (...) {
        }
        throw;
    }
}

// A dictionary counts as installed only when both its .index and .dict.dz are regular files, and a
// check that fails through ec counts as absent instead of throwing; "nld-spa" looks for
// freedict-nld-spa.index in dir.
std::vector<DictionarySource> installedDictionaries(const std::string& dir)
{
    std::vector<DictionarySource> sources;
    auto add = [&](const std::string& name, const char* language, DictionarySource::Kind kind) {
        const fs::path base = fs::path(dir) / ("freedict-" + name);
        std::error_code ec;
        if (fs::is_regular_file(base.string() + ".index", ec) && fs::is_regular_file(base.string() + ".dict.dz", ec))
            sources.push_back({name, language, base.string() + ".index", base.string() + ".dict.dz", kind});
    };
    // This order is the order of import: an earlier source claims a shared meaning or translation
    // and gets the lower numbers.
    for (const char* l : MeaningLanguages)
        add(std::string("nld-") + l, l, DictionarySource::Kind::Meanings);
    for (const char* l : TranslationLanguages)
        add(std::string("nld-") + l, l, DictionarySource::Kind::Translations);
    for (const char* l : IntoDutchLanguages)
        add(std::string(l) + "-nld", l, DictionarySource::Kind::ForeignHeadwords);
    return sources;
}

std::vector<SourceCounts> importMeanings(SqlSession& session, const std::vector<DictionarySource>& sources,
                                         const std::function<void(const std::string&, std::size_t, std::size_t)>& progress,
                                         MeaningsReplaced* replaced)
{
    // The tables are made before readBefore queries them.
    for (const Statement& create : createMeaningTables())
        session.exec(create);
    // A value that does not fit must fail the import, not be cut.
    session.exec(strictSession());

    // Every index first: their headwords are the Dutch words that tell a
    // definition from a translation.
    std::vector<IndexFile> indexes(sources.size());
    // An unreadable index leaves an empty IndexFile and its message, which the second pass reports
    // in that source's place.
    std::vector<std::string> unreadable(sources.size());
    DutchWords dutch;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        try {
            indexes[i] = readIndex(sources[i].indexPath);
        } catch (const DictionaryError& e) {
            unreadable[i] = e.what();
        }
        // Headwords of foreign-headword dictionaries are not Dutch, so they do not join dutch.
        if (sources[i].kind != DictionarySource::Kind::ForeignHeadwords)
            for (const DictdIndexLine& line : indexes[i].lines)
                dutch.add(line.headword);
    }

    // Every source read first: a damaged one adds nothing, and when the
    // sources give what the tables hold, nothing is written.
    const Before before = readBefore(session);
    Stored stored;
    std::vector<SourceCounts> all;
    std::string damaged;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const DictionarySource& source = sources[i];
        try {
            if (!unreadable[i].empty())
                throw DictionaryError(unreadable[i]);
            // A source's rows join stored only when it was read to its end; a DictionaryError
            // midway leaves stored as it was and gives the source a damage entry.
            Stored added;
            all.push_back(importSource(source, indexes[i], dutch, before, stored, added, progress));
            stored.take(std::move(added));
        } catch (const DictionaryError& e) {
            SourceCounts failed;
            failed.name = source.name;
            failed.damage = e.what();
            all.push_back(failed);
            // Damage messages are joined by spaces for the final error.
            damaged += std::string(damaged.empty() ? "" : " ") + e.what();
        }
    }

    // Tokens are compared only by count; when all three match, the tables stay untouched.
    if (stored.meanings != before.meanings || stored.translations != before.translations ||
        stored.tokenRows.size() != before.tokens) {
        // Built beside the tables in use and swapped in: what an earlier
        // import stored wrongly is gone, and a stop leaves the old ones.
        session.exec(dropSpareMeaningTables());
        for (const Statement& create : createNewMeaningTables())
            session.exec(create);
        // All three tables are filled in one transaction; an error rolls it back before the swap,
        // so the tables in use stay as they were.
        inTransaction(session, [&] {
            auto send = [&](Statement head, const std::vector<Statement>& rows) {
                SessionInserter insert(session, std::move(head));
                for (const Statement& row : rows)
                    insert.add(row);
                insert.flush();
            };
            send(insertMeaningsHead("betekenis_nieuw"), stored.meaningRows);
            send(insertTokensHead("betekenis_woord_nieuw"), stored.tokenRows);
            send(insertTranslationsHead("vertaling_nieuw"), stored.translationRows);
        });
        // The swap and the drop come only after the commit.
        session.exec(swapInNewMeaningTables());
        session.exec(dropOldMeaningTables());
    }

    // Replaced lines are the keys before held that stored lacks; when nothing was written the sets
    // match and both counts are zero.
    if (replaced) {
        *replaced = {};
        for (const std::string& key : before.meanings)
            replaced->meanings += !stored.meanings.count(key);
        for (const std::string& key : before.translations)
            replaced->translations += !stored.translations.count(key);
    }
    // Damage is thrown only after the other sources are written, and the exception carries every
    // source's counts.
    if (!damaged.empty())
        throw MeaningsIncomplete(damaged + " De andere woordenboeken zijn ingelezen.", std::move(all));
    return all;
}

std::string describe(const SourceCounts& c)
{
    // A damaged source gets a line of its own with the message.
    if (!c.damage.empty())
        return c.name + ": niet ingelezen. " + c.damage;
    std::string line = c.name + ": " + grouped(c.headwords) + " woorden";
    // The meanings part appears only when a meaning was counted, so translation dictionaries
    // report only translations.
    if (c.meanings || c.meaningsPresent)
        line += ", " + grouped(c.meanings) + " betekenissen toegevoegd (" + grouped(c.meaningsPresent) + " al aanwezig, " +
            grouped(c.tokens) + " zoekwoorden)";
    line += ", " + grouped(c.translations) + " vertalingen toegevoegd (" + grouped(c.translationsPresent) + " al aanwezig)";
    if (c.otherHeadwords)
        line += "; " + grouped(c.otherHeadwords) + " overgeslagen (geen los woord)";
    if (c.badIndexLines)
        line += "; " + grouped(c.badIndexLines) + " onleesbare indexregels";
    // Refusals are totalled over all reasons, then each reason is listed with its count, followed
    // by the kept examples in quotes.
    if (!c.refused.empty()) {
        std::size_t total = 0;
        std::string reasons;
        for (const auto& [why, n] : c.refused) {
            total += n;
            reasons += std::string(reasons.empty() ? "" : ", ") + grouped(n) + " " + why;
        }
        line += "; " + grouped(total) + " ingangen geweigerd (" + reasons + "), zoals";
        for (std::size_t i = 0; i < c.refusedExamples.size(); ++i)
            line += (i ? ", '" : " '") + c.refusedExamples[i].first + "'";
    }
    return line + ".";
}

} // namespace kv::setup
