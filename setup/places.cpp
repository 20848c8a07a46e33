// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/places.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "engine/searchforms.h"
#include "setup/wordnet.h"

namespace kv::setup {

namespace {

// Reads the 32-bit word at byte offset at, reversing its bytes when the catalogue was written in
// the other byte order. The bounds check comes first, so a word that runs past the end throws: at
// 26 in a 28-byte buffer is refused.
std::uint32_t word32(std::string_view bytes, std::size_t at, bool swapped)
{
    if (at + 4 > bytes.size())
        throw std::runtime_error("gettext-catalogus is afgekapt");
    std::uint32_t v;
    // memcpy reads the word from any offset without assuming the buffer is aligned for a uint32_t.
    std::memcpy(&v, bytes.data() + at, 4);
    return swapped ? __builtin_bswap32(v) : v;
}

// Names compared without case, accents, blanks and hyphens.
QString comparable(const QString& name)
{
    // Only letters survive the folded form, which is what drops blanks, hyphens and punctuation:
    // "Noord-Brabant" and "Noord Brabant" give the same string.
    QString out;
    for (QChar c : foldedForm(name))
        if (c.isLetter())
            out += c;
    return out;
}

// Each prefix and suffix is removed at most once and only with exactly this case: "Province of
// Groningen" gives "Groningen", "Utrecht Province" gives "Utrecht", "province of X" stays as it
// is.
QString withoutAdministrativeWords(QString region)
{
    for (const QString& prefix : {QStringLiteral("Province of "), QStringLiteral("State of "), QStringLiteral("Canton of "),
                                  QStringLiteral("Region of "), QStringLiteral("County of ")})
        if (region.startsWith(prefix))
            region = region.mid(prefix.size());
    for (const QString& suffix : {QStringLiteral(" Province"), QStringLiteral(" Region"), QStringLiteral(" County")})
        if (region.endsWith(suffix))
            region.chop(suffix.size());
    return region;
}

} // namespace

// The count of strings is at byte 8, and the offsets of the originals' and translations' tables
// are at bytes 12 and 16. Entry i of a table is two words, a length and an offset. Original i and
// translation i form one pair.
std::map<QString, QString> readMoCatalog(std::string_view bytes)
{
    // Anything shorter than the fixed header is refused before any field is read.
    if (bytes.size() < 28)
        throw std::runtime_error("geen gettext-catalogus");
    std::uint32_t magic;
    std::memcpy(&magic, bytes.data(), 4);
    // The magic is read in this machine's order. If it matches only byte-reversed, every later
    // word must be swapped as well.
    const bool swapped = magic == 0xde120495u;
    if (!swapped && magic != 0x950412deu)
        throw std::runtime_error("geen gettext-catalogus");
    const std::uint32_t n = word32(bytes, 8, swapped);
    const std::uint32_t originals = word32(bytes, 12, swapped);
    const std::uint32_t translations = word32(bytes, 16, swapped);
    // For a table at 28 and i = 2, the length is read at 36 and the offset at 40. The text is
    // exactly length bytes from offset, with no terminating NUL relied on.
    auto text = [&](std::uint32_t table, std::uint32_t i) {
        const std::uint32_t length = word32(bytes, table + 8 * i, swapped);
        const std::uint32_t offset = word32(bytes, table + 8 * i + 4, swapped);
        // Widening to size_t keeps offset + length from wrapping in 32 bits, so a huge length
        // still fails the check.
        if (std::size_t(offset) + length > bytes.size())
            throw std::runtime_error("gettext-catalogus is afgekapt");
        return QString::fromUtf8(bytes.data() + offset, static_cast<qsizetype>(length));
    };
    std::map<QString, QString> catalog;
    // n comes from the file and is not capped. An n larger than the tables makes a lookup fall
    // outside the buffer and throw.
    for (std::uint32_t i = 0; i < n; ++i) {
        const QString original = text(originals, i);
        if (!original.isEmpty()) // the header
            catalog.emplace(original, text(translations, i));
    }
    return catalog;
}

// Only single words of four letters or more get guesses. "Groningen" gives "groningens", then
// through the "en" rule "gronings". "Friesland" gives "frieslands", then through the "land" rule
// "fries", which already ends in s.
QStringList placeAdjectives(const QString& place)
{
    const QString p = place.toLower();
    if (p.size() < 4 || p.contains(u' ') || p.contains(u'-'))
        return {};
    QStringList out{p + u's'};
    auto stemmed = [&](const QString& stem) { out << (stem.endsWith(u's') ? stem : stem + u's'); };
    // The length guards keep a stem of three letters or more. "poland" has six letters, so it
    // gives only "polands", and "essen" has five, so it is never cut to "ess".
    if (p.endsWith(QLatin1String("land")) && p.size() > 6)
        stemmed(p.chopped(4));
    if (p.endsWith(QLatin1String("en")) && p.size() > 5)
        stemmed(p.chopped(2));
    // A final e or ë is dropped: "drenthe" gives "drenths".
    if (p.endsWith(u'e') || p.endsWith(u'ë'))
        stemmed(p.chopped(1));
    // Several rules can give the same word, and the caller also merges further lists.
    out.removeDuplicates();
    return out;
}

QString dutchRegion(const QString& region, const std::vector<QString>& known, const ForeignDutch& dictionary)
{
    const QString plain = withoutAdministrativeWords(region);
    // Word by word, each as it is or as any of its translations: "South"
    // is "zuiden" before it is "zuid".
    QStringList candidates{QString()};
    for (const QString& word : plain.split(u' ', Qt::SkipEmptyParts)) {
        // The word itself comes first, so an untranslated reading is always among the candidates.
        const QStringList options = QStringList{word} + dictionary.dutchOf(wordNetKey(word));
        QStringList longer;
        for (const QString& start : candidates)
            for (const QString& option : options)
                if (longer.size() < 256)
                    longer << start + option;
        candidates = longer;
    }
    // The first known subdivision that equals any candidate wins, so the order of known decides
    // ties. With no match the stripped, untranslated name is kept.
    for (const QString& name : known)
        for (const QString& candidate : candidates)
            if (comparable(name) == comparable(candidate))
                return name;
    return plain;
}

ClueDataSource placeHints(const std::vector<City>& cities, const PlaceNames& names, const ForeignDutch& dictionary,
                          const PlaceAdjectives& adjectives)
{
    // A shared empty list for countries with no listed subdivisions.
    static const std::vector<QString> none;
    ClueDataSource source;
    source.name = "plaatsen";
    source.number = 3;
    // Many cities share a region, so each (country, region) pair is translated once.
    std::map<std::pair<QString, QString>, QString> regionCache; // (country, region) -> Dutch
    unsigned line = 0;
    // Regular guesses and the explicit table are merged. The table is looked up by the lower-case
    // name.
    auto adjectivesOf = [&](const QString& place) {
        QStringList out = placeAdjectives(place);
        if (const auto more = adjectives.find(place.toLower()); more != adjectives.end())
            out << more->second;
        out.removeDuplicates();
        return out;
    };
    for (const City& c : cities) {
        // A skipped city uses no line number, so line numbers stay consecutive from 1.
        if (!isAnswerWord(c.name))
            continue;
        const auto country = names.countries.find(c.countryCode);
        const QString countryName = country == names.countries.end() ? QString() : country->second;
        QString region;
        if (!c.region.isEmpty()) {
            // operator[] inserts an empty entry, and an empty entry counts as not yet translated.
            auto& cached = regionCache[{c.countryCode, c.region}];
            if (cached.isEmpty()) {
                const auto known = names.regions.find(c.countryCode);
                cached = dutchRegion(c.region, known == names.regions.end() ? none : known->second, dictionary);
            }
            region = cached;
        }
        // A small place is less likely asked for, and no town.
        const bool small = c.population > 0 && c.population < 15000;
        const int less = small ? 1 : 0;
        QString text = QStringLiteral("plaats");
        // A region equal to the city's own name is left out, so the line reads "plaats in
        // Nederland" rather than naming the place twice.
        if (!region.isEmpty() && region != c.name)
            text += QStringLiteral(" in ") + region;
        if (!countryName.isEmpty())
            text += (region.isEmpty() || region == c.name ? QStringLiteral(" in ") : QStringLiteral(", ")) + countryName;
        source.lines.push_back({++line, text, "nld"});
        source.hints.push_back({QStringLiteral("plaats"), c.name, ClueHintKind::Place, 6 - less, line});
        source.hints.push_back({small ? QStringLiteral("dorp") : QStringLiteral("stad"), c.name, ClueHintKind::Place, 6, line});
        // A region or country of several words ("Noord-Brabant") is found by each.
        for (const QString& whole : {region, countryName}) {
            if (whole.isEmpty() || whole == c.name)
                continue;
            source.hints.push_back({whole.toLower(), c.name, ClueHintKind::Place, 9 - less, line});
            for (const QString& adjective : adjectivesOf(whole))
                source.hints.push_back({adjective, c.name, ClueHintKind::Place, 8 - less, line});
            // Blanks and hyphens split the name: "noord-brabant" gives "noord" and "brabant".
            const QStringList parts = whole.toLower().split(QRegularExpression(QStringLiteral("[\\s-]+")), Qt::SkipEmptyParts);
            // ... and by the adjective of its last part: "Zuid-Hollandse" is read "zuid" and "hollandse".
            if (parts.size() > 1)
                for (const QString& part : parts)
                    if (part.size() > 3) {
                        source.hints.push_back({part, c.name, ClueHintKind::Place, 4, line});
                        // Comparing addresses picks the last element itself, even when an earlier
                        // part has the same text.
                        if (&part == &parts.back())
                            for (const QString& adjective : adjectivesOf(part))
                                source.hints.push_back({adjective, c.name, ClueHintKind::Place, 4, line});
                    }
        }
    }
    return source;
}

std::vector<City> installedCities()
{
    // Loaded when there, so the tool needs no build dependency on it and runs without it.
    void* library = dlopen("libgeonames.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return {};
    using Count = int (*)();
    using Get = void* (*)(int);
    using Text = const char* (*)(void*);
    using Number = unsigned (*)(void*);
    using Free = void (*)(void*);
    // If any symbol is missing, no city is read, and the library is still closed below.
    const auto count = reinterpret_cast<Count>(dlsym(library, "geonames_get_n_cities"));
    const auto get = reinterpret_cast<Get>(dlsym(library, "geonames_get_city"));
    const auto name = reinterpret_cast<Text>(dlsym(library, "geonames_city_get_name"));
    const auto state = reinterpret_cast<Text>(dlsym(library, "geonames_city_get_state"));
    const auto code = reinterpret_cast<Text>(dlsym(library, "geonames_city_get_country_code"));
    const auto population = reinterpret_cast<Number>(dlsym(library, "geonames_city_get_population"));
    const auto release = reinterpret_cast<Free>(dlsym(library, "geonames_city_free"));
    std::vector<City> cities;
    if (count && get && name && state && code && population && release) {
        const int n = count();
        // A negative count is reserved as zero, and the loop then does not run.
        cities.reserve(static_cast<std::size_t>(std::max(0, n)));
        for (int i = 0; i < n; ++i) {
            void* city = get(i);
            if (!city)
                continue;
            // A null text from the library becomes an empty QString.
            auto text = [](const char* t) { return t ? QString::fromUtf8(t) : QString(); };
            cities.push_back({text(name(city)), text(state(city)), text(code(city)), population(city)});
            // Each city's fields are turned into QStrings before its object is freed, and before
            // the next one is fetched.
            release(city);
        }
    }
    dlclose(library);
    return cities;
}

PlaceNames installedPlaceNames(const std::string& isoCodes, const std::string& locale)
{
    auto readAll = [](const std::string& path) {
        QFile file(QString::fromStdString(path));
        // An unreadable file gives empty bytes. An empty JSON document yields an empty array, so
        // missing iso-codes data gives empty names, not an error.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    auto catalog = [&](const std::string& name) {
        const QByteArray bytes = readAll(locale + "/" + name);
        // A missing catalogue leaves the names untranslated, while a present but damaged one
        // throws from readMoCatalog.
        return bytes.isEmpty() ? std::map<QString, QString>() : readMoCatalog(std::string_view(bytes.constData(), bytes.size()));
    };
    PlaceNames names;
    const auto countryNames = catalog("iso_3166-1.mo");
    const QJsonArray countries =
        QJsonDocument::fromJson(readAll(isoCodes + "/iso_3166-1.json")).object().value(u"3166-1").toArray();
    for (const QJsonValue& v : countries) {
        const QString english = v.toObject().value(u"name").toString();
        const auto dutch = countryNames.find(english);
        // The catalogue is keyed by the English name. A country without a translation keeps that
        // English name under its two-letter code.
        names.countries[v.toObject().value(u"alpha_2").toString()] = dutch == countryNames.end() ? english : dutch->second;
    }
    const auto regionNames = catalog("iso_3166-2.mo");
    const QJsonArray regions =
        QJsonDocument::fromJson(readAll(isoCodes + "/iso_3166-2.json")).object().value(u"3166-2").toArray();
    for (const QJsonValue& v : regions) {
        const QString own = v.toObject().value(u"name").toString();
        const auto dutch = regionNames.find(own);
        // The country is the part of the subdivision code before the first '-': "NL-GE" goes under
        // "NL". The JSON's order is kept, and dutchRegion relies on that order for ties.
        names.regions[v.toObject().value(u"code").toString().section(u'-', 0, 0)].push_back(
            dutch == regionNames.end() ? own : dutch->second);
    }
    return names;
}

} // namespace kv::setup
