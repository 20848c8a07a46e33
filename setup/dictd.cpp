// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/dictd.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <QRegularExpression>

#include <zlib.h>

#include "engine/meaningterms.h"
#include "platform/namedfile.h"

namespace kv::setup {

std::optional<std::uint64_t> dictdNumber(std::string_view text)
{
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        int digit;
        if (c >= 'A' && c <= 'Z')
            digit = c - 'A';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            digit = c - '0' + 52;
        else if (c == '+')
            digit = 62;
        else if (c == '/')
            digit = 63;
        else
            return std::nullopt;
        n = n * 64 + static_cast<std::uint64_t>(digit);
    }
    return n;
}

std::vector<DictdIndexLine> parseDictdIndex(std::string_view text, std::size_t& bad)
{
    std::vector<DictdIndexLine> lines;
    bad = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) {
            ++bad;
            continue;
        }
        std::string_view lengthField = line.substr(tab2 + 1);
        // Some indexes carry a fourth field (the original headword); it is not needed.
        lengthField = lengthField.substr(0, lengthField.find('\t'));
        const auto offset = dictdNumber(line.substr(tab1 + 1, tab2 - tab1 - 1));
        const auto length = dictdNumber(lengthField);
        if (!offset || !length) {
            ++bad;
            continue;
        }
        lines.push_back({std::string(line.substr(0, tab1)), *offset, *length});
    }
    return lines;
}

namespace {

struct Sense {
    int number;
    QString text;
};

bool hasLettersOutsideLatin(const QString& text)
{
    for (const QChar c : text)
        if (c.isLetter() && c.script() != QChar::Script_Latin && c.script() != QChar::Script_Common &&
            c.script() != QChar::Script_Inherited)
            return true;
    return false;
}

// The WikDict files number a sense's translation as well as its Dutch
// definition, and not always in order:
//   1. готов                      <- translation: the next line has its number
//   1. in gereedheid gebracht
//   1. charta 2.                  <- translation: a stray number at its end
//   3. een kartonnen vel …
//   2. tabula                     <- translation: a number gone back
// Lines like these, and lines in another script, go with the plain lines
// (translations); the rest are the numbered senses, in order.
void sortSenses(const std::vector<Sense>& senses, DictdEntry& entry)
{
    static const QRegularExpression strayNumber(QStringLiteral("\\s\\d+\\.$"));
    int highest = 0;
    for (std::size_t i = 0; i < senses.size(); ++i) {
        const Sense& sense = senses[i];
        const bool numberRepeats = i + 1 < senses.size() && senses[i + 1].number == sense.number;
        if (numberRepeats || sense.number < highest || strayNumber.match(sense.text).hasMatch() ||
            hasLettersOutsideLatin(sense.text)) {
            entry.plain << sense.text;
            continue;
        }
        entry.numbered << sense.text;
        highest = sense.number;
    }
}

} // namespace

DictdEntry parseDictdEntry(std::string_view text)
{
    static const QRegularExpression numberedLine(QStringLiteral("^\\s*(\\d+)\\.\\s*(.*)$"));
    static const QRegularExpression bracketedLine(QStringLiteral("^(?:\\d+\\.)?\\s*\\[(?:\\d+\\.)?\\s*([^\\[\\]]*)\\]\\s*(.*)$"));
    // Wiki links "[[target|shown]]" and "[[shown]]" keep what they show.
    static const QRegularExpression wikiLink(QStringLiteral("\\[\\[(?:[^|\\]]*\\|)?([^\\]]*)\\]\\]"));
    DictdEntry entry;
    const QStringList lines = foldLigatures(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).split(u'\n');
    if (lines.isEmpty())
        return entry;
    QString head = lines.front();
    for (const QString& mark : {QStringLiteral(" /"), QStringLiteral(" <")}) {
        const qsizetype at = head.indexOf(mark);
        if (at >= 0)
            head.truncate(at);
    }
    entry.headword = head.trimmed();
    std::vector<Sense> senses;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString(lines.at(i)).replace(wikiLink, QStringLiteral("\\1")).trimmed();
        if (line.isEmpty())
            continue;
        // One dictionary puts the sense in brackets before its translations:
        // "[1. definition] translation, translation", sometimes without the number.
        const QRegularExpressionMatch b = bracketedLine.match(line);
        if (b.hasMatch()) {
            if (!b.captured(1).trimmed().isEmpty())
                entry.numbered << b.captured(1).simplified();
            if (!b.captured(2).trimmed().isEmpty())
                entry.plain << b.captured(2).trimmed();
            continue;
        }
        const QRegularExpressionMatch m = numberedLine.match(line);
        if (m.hasMatch()) {
            // A number alone ("3.") is a left-over of the source, not a sense.
            if (!m.captured(2).trimmed().isEmpty())
                senses.push_back({m.captured(1).toInt(), m.captured(2).trimmed()});
        } else {
            entry.plain << line;
        }
    }
    sortSenses(senses, entry);
    return entry;
}

QStringList splitTranslations(const QString& line)
{
    static const QRegularExpression marks(QStringLiteral("<[^>]*>"));
    static const QRegularExpression senseNumbers(QStringLiteral("(^|\\s)\\d+\\.(?=\\s|$)"));
    QStringList out;
    for (QString part : line.split(u',')) {
        part.remove(marks);
        part.replace(senseNumbers, QStringLiteral(" "));
        part = part.simplified();
        if (!part.isEmpty() && !out.contains(part))
            out << part;
    }
    return out;
}

bool isPuzzleWord(const QString& word)
{
    // Marks and surrogate pairs take room of their own in the column.
    if (word.size() < 2 || word.size() > 40)
        return false;
    int letters = 0;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (c.isLetter()) {
            ++letters;
        } else if (c.isMark() && i > 0) {
            continue;
        } else if (c.isHighSurrogate() && i + 1 < word.size() && QChar::isLetter(QChar::surrogateToUcs4(c, word.at(i + 1)))) {
            ++letters;
            ++i;
        } else {
            return false;
        }
    }
    return letters >= 2 && letters <= 40;
}

std::string readGzipFile(const std::string& path)
{
    NamedFile named = openNamedFile(path, std::nullopt);
    if (!named.fd.valid())
        throw std::runtime_error("Woordenboek '" + path + "' kan niet worden gelezen (" + named.reason + ").");
    gzFile file = gzdopen(named.fd.get(), "rb");
    if (!file)
        throw std::runtime_error("Woordenboek '" + path + "' kan niet worden gelezen (" + std::strerror(errno) + ").");
    named.fd.release(); // gzclose closes it
    std::string content;
    char buffer[1 << 16];
    for (;;) {
        const int n = gzread(file, buffer, sizeof buffer);
        if (n < 0) {
            int code = 0;
            const std::string why = gzerror(file, &code);
            gzclose(file);
            throw std::runtime_error("Woordenboek '" + path + "' is beschadigd (" + why + ").");
        }
        if (n == 0) {
            // A file cut short ends like a whole one; only the error code tells.
            int code = 0;
            const std::string why = gzerror(file, &code);
            if (code != Z_OK) {
                gzclose(file);
                throw std::runtime_error("Woordenboek '" + path + "' is beschadigd (" + why + ").");
            }
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    gzclose(file);
    return content;
}

} // namespace kv::setup
