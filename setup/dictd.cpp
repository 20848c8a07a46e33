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

// Decodes dictd's base64 numbers, most significant digit first: A–Z are 0–25, a–z are 26–51, 0–9
// are 52–61, then + and /. For example, "BA" gives 1·64+0 = 64. At most ten digits (60 bits) are
// accepted, so the value cannot overflow; empty text or any other character gives nullopt.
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

// Each line reads headword, tab, offset, tab, length. Blank lines are skipped without counting,
// and bad is reset and then counts refused lines. Once maxLines are kept, every further line
// counts as bad.
std::vector<DictdIndexLine> parseDictdIndex(std::string_view text, std::size_t& bad, std::size_t maxLines)
{
    std::vector<DictdIndexLine> lines;
    bad = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes the rest of the text and ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const std::size_t tab1 = line.find('\t');
        // Stays npos when there is no first tab, so both cases fail the test below.
        const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        // tab1 is also the headword's length in bytes.
        if (tab2 == std::string_view::npos || tab1 > MaxDictdHeadwordBytes || lines.size() == maxLines) {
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

// Words only Dutch has among the dictionaries' languages: "de", "en", "in"
// or "te" would not do, Spanish and Latin have them too.
const QSet<QString>& dutchOnlyWords()
{
    // Any one of these words makes dutchness return 1 at once.
    static const QSet<QString> words{
        QStringLiteral("een"),  QStringLiteral("het"),   QStringLiteral("van"),    QStringLiteral("voor"),
        QStringLiteral("aan"),  QStringLiteral("door"),  QStringLiteral("bij"),    QStringLiteral("uit"),
        QStringLiteral("niet"), QStringLiteral("naar"),  QStringLiteral("iets"),   QStringLiteral("iemand"),
        QStringLiteral("zich"), QStringLiteral("wordt"), QStringLiteral("worden"), QStringLiteral("wat"),
        QStringLiteral("waar"), QStringLiteral("geen"),  QStringLiteral("heeft"),  QStringLiteral("hebben"),
        QStringLiteral("werd"), QStringLiteral("zijn"),  QStringLiteral("deze"),   QStringLiteral("dat"),
        QStringLiteral("met"),  QStringLiteral("ook"),   QStringLiteral("maar"),
    };
    return words;
}

QStringList wordsOf(const QString& text)
{
    // Matches runs of letters only: word characters without digits or underscores, in lower case.
    static const QRegularExpression word(QStringLiteral("[^\\W\\d_]+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList words;
    for (auto it = word.globalMatch(text.toLower()); it.hasNext();)
        words << it.next().captured();
    return words;
}

bool hasLettersOutsideLatin(const QString& text)
{
    // Letters of the Common and Inherited scripts, such as combining marks, are not counted as
    // foreign.
    for (const QChar c : text)
        if (c.isLetter() && c.script() != QChar::Script_Latin && c.script() != QChar::Script_Common &&
            c.script() != QChar::Script_Inherited)
            return true;
    return false;
}

// Latin letters of the dictionaries' other languages that Dutch never
// writes (Lithuanian, Polish, Portuguese, Spanish, Swedish, Latin vowels
// with their length marks, ...).
bool hasLettersDutchLacks(const QString& text)
{
    static const QString foreign = QStringLiteral("ąćęėįłńśźżųūšžčřěůőűãõñåøæßđășțşğıāēīōņļķ");
    for (const QChar c : text.toLower())
        if (foreign.contains(c))
            return true;
    return false;
}

bool writtenForeign(const QString& text)
{
    return hasLettersOutsideLatin(text) || hasLettersDutchLacks(text);
}

// A line's sense label, as the WikDict files write it.
struct Labelled {
    enum class Label { None, One, Fixed }; // Fixed: "[1]", "1. en 2.", "1-2.": never a translation's
    Label label = Label::None;
    int number = 0;
    QString text;
};

// The order of the tests matters: "1. en 2. x" would also match the one-number pattern, as number
// 1 with text "en 2. x", so the several-number form is tried before it.
Labelled splitLabel(const QString& line)
{
    static const QRegularExpression bracketed(QStringLiteral("^\\[(\\d+)\\]\\s*(.*)$"));
    static const QRegularExpression several(QStringLiteral("^\\d+\\.?\\s*(?:en|-|,|&|\\+)\\s*\\d+\\.?\\s*(.*)$"));
    static const QRegularExpression one(QStringLiteral("^(\\d+)\\.\\s*(.*)$"));
    Labelled l;
    if (const auto m = bracketed.match(line); m.hasMatch()) {
        l.label = Labelled::Label::Fixed;
        l.text = m.captured(2);
    } else if (const auto s = several.match(line); s.hasMatch()) {
        l.label = Labelled::Label::Fixed;
        l.text = s.captured(1);
    } else if (const auto o = one.match(line); o.hasMatch()) {
        l.label = Labelled::Label::One;
        l.number = o.captured(1).toInt();
        l.text = o.captured(2);
    } else {
        l.text = line;
    }
    l.text = l.text.trimmed();
    return l;
}

// A definition as shown: without what is left of sense labels at its start
// ("1 en 2 ", "1,2 ", "en 2 ", "2.3. ") and a stray number at its end; ""
// for an editorial note of the source or a line of fewer than two letters.
QString cleanDefinition(QString text)
{
    // Several numbers ("1 en 2", "1,2", "1-2."), "en 2", a number with a
    // full stop ("2.3.", "1a.", "1 ."), one digit and a comma ("1, edele"),
    // or one digit before a word ("1 cilindervormig", but not "2 x 10" or
    // "14 februari"); they may come twice ("1 1. telkens").
    static const QRegularExpression leftLabel(
        QStringLiteral("^(?:(?:en\\s+)?\\d{1,2}(?:\\s*(?:[,&+-]|en)\\s*\\d{1,2}\\.?)+\\s*[.,]?|en\\s+\\d{1,2}\\.?|"
                       "\\d{1,2}[a-z]?\\s*\\.(?:\\d{1,2}\\.)*|\\d,|\\d(?=\\s+(?:\\d|\\(|(?!x\\s)[^\\W\\d_])))\\s*"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression strayNumber(QStringLiteral("\\s+\\d+\\.$"));
    static const QRegularExpression note(
        QStringLiteral("^(?:vertalingen:\\s*)?(?:nog\\s+|nader\\s+)?(?:(?:in|uit|na)\\s+te\\s+(?:delen|zoeken|splitsen|kijken)|"
                       "te\\s+controleren(?:de)?|en\\s+te\\s+delen)(?:\\s+en\\s+(?:(?:in|uit|na)\\s+te\\s+(?:delen|zoeken|"
                       "splitsen|kijken)|onderverdelen\\s+per\\s+verklaring))?(?:\\s+vertalingen)?$|^eerste\\s+"
                       "betekenisomschrijving$"),
        QRegularExpression::CaseInsensitiveOption);
    // The trailing number goes first. The left label is then removed up to three times, which
    // turns "1 1. telkens" into "telkens" in two passes.
    text.remove(strayNumber);
    for (int i = 0; i < 3; ++i)
        text.remove(leftLabel);
    text = text.trimmed();
    if (note.match(text).hasMatch())
        return {};
    // Text such as "3" or "a)" has fewer than two letters and is dropped.
    int letters = 0;
    for (const QChar c : text)
        letters += c.isLetter();
    return letters >= 2 ? text : QString();
}

} // namespace

void DutchWords::add(std::string_view headword)
{
    // Each lower-case letter run of the headword is stored as a known word.
    for (const QString& word : wordsOf(QString::fromUtf8(headword.data(), static_cast<qsizetype>(headword.size()))))
        words_.insert(word);
}

// Returns the share of words of three or more letters that are known headword words. When there
// are none, it uses the share of all words, and it returns 0 when there are no words at all. For
// example, "de casa blanca" with only casa known gives 1/2, since "de" is too short to count.
double DutchWords::dutchness(const QString& line) const
{
    const QStringList words = wordsOf(line);
    int longer = 0;
    int knownLonger = 0;
    int known = 0;
    for (const QString& w : words) {
        if (dutchOnlyWords().contains(w))
            return 1;
        const bool isKnown = words_.contains(w);
        known += isKnown;
        if (w.size() >= 3) {
            ++longer;
            knownLonger += isKnown;
        }
    }
    if (longer > 0)
        return double(knownLonger) / longer;
    return words.isEmpty() ? 0 : double(known) / double(words.size());
}

DictdEntry parseDictdEntry(std::string_view text, DictionaryKind kind, const DutchWords& dutch)
{
    // Wiki links "[[target|shown]]" and "[[shown]]" keep what they show.
    static const QRegularExpression wikiLink(QStringLiteral("\\[\\[(?:[^|\\]\\[]*\\|)?([^\\]\\[]*)\\]\\]"));
    // "N.  [definition] translations": the definition may carry a label of its own.
    static const QRegularExpression definitionFirst(QStringLiteral("^(?:\\d+\\.)?\\s*\\[(.*)\\]\\s*(.*)$"));
    DictdEntry entry;
    const QStringList lines = foldLigatures(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).split(u'\n');
    if (lines.isEmpty())
        return entry;
    QString head = lines.front();
    // The headword is cut at the first " /" and then at the first " <" in what remains.
    for (const QString& mark : {QStringLiteral(" /"), QStringLiteral(" <")}) {
        const qsizetype at = head.indexOf(mark);
        if (at >= 0)
            head.truncate(at);
    }
    entry.headword = head.trimmed();
    auto addMeaning = [&](const QString& definition) {
        const QString clean = cleanDefinition(definition);
        if (!clean.isEmpty())
            entry.meanings << clean;
    };

    struct Line {
        QString raw;
        Labelled labelled;
    };
    std::vector<Line> body;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A link such as "[[a|b]]" becomes "b".
        const QString line = QString(lines.at(i)).replace(wikiLink, QStringLiteral("\\1")).trimmed();
        if (!line.isEmpty())
            body.push_back({line, splitLabel(line)});
    }
    // For the other kinds, every line that is not empty is a translation, with its sense label
    // taken off.
    if (kind != DictionaryKind::Meanings) {
        for (const Line& l : body)
            if (!l.labelled.text.isEmpty())
                entry.translations << (l.labelled.label == Labelled::Label::None ? l.raw : l.labelled.text);
        return entry;
    }

    // Which of two lines with the same number is the translation: the one
    // written in letters Dutch does not use, else the one with fewer Dutch
    // words, else the first unless it reads as Dutch.
    auto firstIsTranslation = [&](const QString& a, const QString& b) {
        if (writtenForeign(a) != writtenForeign(b))
            return writtenForeign(a);
        const double da = dutch.dutchness(a);
        const double db = dutch.dutchness(b);
        return da != db ? da < db : !dutch.looksDutch(a);
    };
    // first: no line has been placed yet. forced is set to body.size() so that no index matches at
    // the start.
    bool first = true;
    int nextTranslation = 0; // the number the next numbered translation has; 0: none follow
    std::size_t forced = body.size(); // a line already found to be the next translation
    for (std::size_t i = 0; i < body.size(); ++i) {
        const Labelled& l = body[i].labelled;
        if (l.label != Labelled::Label::Fixed) {
            // Fixed lines are skipped here because "[1] x" would also match the
            // bracketed-definition pattern.
            if (const auto d = definitionFirst.match(body[i].raw); d.hasMatch()) {
                addMeaning(splitLabel(d.captured(1).trimmed()).text);
                if (!d.captured(2).trimmed().isEmpty())
                    entry.translations << d.captured(2).trimmed();
                first = false;
                continue;
            }
        }
        if (l.text.isEmpty())
            continue; // a label alone ("3.") is a left-over of the source
        // The first line is always a translation. A first line labelled "1." means a line numbered
        // 2 is looked for next.
        if (first) {
            first = false;
            entry.translations << l.text;
            nextTranslation = l.label == Labelled::Label::One && l.number == 1 ? 2 : 0;
            continue;
        }
        // Example: "1. house", "2. woning", "2. dwelling". At "2. woning", the pair test finds
        // "woning" more Dutch, so it is not the translation: forced points to "dwelling", and
        // "woning" becomes a meaning. At the next line, i equals forced, so "dwelling" is taken
        // and the next expected number becomes 3.
        if (l.label == Labelled::Label::One && l.number == nextTranslation) {
            bool translation = i == forced;
            if (!translation) {
                const bool pair = i + 1 < body.size() && body[i + 1].labelled.label == Labelled::Label::One &&
                    body[i + 1].labelled.number == l.number && !body[i + 1].labelled.text.isEmpty();
                if (pair && !firstIsTranslation(l.text, body[i + 1].labelled.text))
                    forced = i + 1;
                else
                    translation = writtenForeign(l.text) || !dutch.looksDutch(l.text);
            }
            if (translation) {
                entry.translations << l.text;
                ++nextTranslation;
                continue;
            }
        }
        // Any other line is a translation only when it has non-Latin letters; otherwise it is a
        // meaning.
        if (hasLettersOutsideLatin(l.text))
            entry.translations << l.text;
        else
            addMeaning(l.text);
    }
    return entry;
}

QStringList splitTranslations(const QString& line)
{
    static const QRegularExpression marks(QStringLiteral("<[^>]*>"));
    static const QRegularExpression senseNumbers(QStringLiteral("(^|\\s)\\d+\\.(?=\\s|$)"));
    QStringList out;
    QSet<QString> seen;
    // Splits on commas, drops <...> marks and bare sense numbers such as "2.", then keeps the
    // first copy of each part. For example, "a, <x>b 2., a" gives "a" and "b".
    for (QString part : line.split(u',')) {
        part.remove(marks);
        part.replace(senseNumbers, QStringLiteral(" "));
        part = part.simplified();
        if (!part.isEmpty() && !seen.contains(part)) {
            seen.insert(part);
            out << part;
        }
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

struct DictdText::File {
    std::string path;
    gzFile gz = nullptr;
    // The gz stream only moves forward; position is the uncompressed offset of the next byte it
    // will give.
    std::uint64_t position = 0; // bytes of uncompressed text passed
    bool ended = false;

    [[noreturn]] void damaged()
    {
        int code = 0;
        const std::string why = gzerror(gz, &code);
        throw DictionaryError("Woordenboek '" + path + "' is beschadigd (" + why + ").");
    }
    // Reads up to n bytes into to (or passes over them when to is null);
    // the number read, less than n only at the end of the text.
    std::size_t take(char* to, std::size_t n)
    {
        // A 16 KiB scratch buffer is used when bytes are passed over rather than kept.
        char skip[1 << 14];
        std::size_t done = 0;
        while (done < n && !ended) {
            // With a target, all remaining bytes are asked for at once; without one, at most one
            // buffer's worth. gzread's count is also capped at 1 GiB so that it fits its unsigned
            // parameter.
            const std::size_t want = std::min(n - done, to ? n - done : sizeof skip);
            const int got = gzread(gz, to ? to + done : skip, static_cast<unsigned>(std::min<std::size_t>(want, 1 << 30)));
            if (got < 0)
                damaged();
            if (got == 0) {
                // A file cut short ends like a whole one; only the error code tells.
                int code = 0;
                gzerror(gz, &code);
                if (code != Z_OK)
                    damaged();
                ended = true;
                break;
            }
            done += static_cast<std::size_t>(got);
            position += static_cast<std::uint64_t>(got);
        }
        return done;
    }
};

DictdText::DictdText(const std::string& path)
    : file_(std::make_unique<File>())
{
    file_->path = path;
    NamedFile named = openNamedFile(path, std::nullopt);
    if (!named.fd.valid())
        throw DictionaryError("Woordenboek '" + path + "' kan niet worden gelezen (" + named.reason + ").");
    // gzdopen takes the descriptor over. Releasing it afterwards keeps it from being closed a
    // second time.
    file_->gz = gzdopen(named.fd.get(), "rb");
    if (!file_->gz)
        throw DictionaryError("Woordenboek '" + path + "' kan niet worden gelezen (" + std::strerror(errno) + ").");
    named.fd.release(); // gzclose closes it
}

DictdText::~DictdText()
{
    gzclose(file_->gz);
}

bool DictdText::read(std::uint64_t offset, std::size_t length, std::string& out)
{
    out.clear();
    // Entries can only be read in rising offset order: an offset behind the current position
    // fails, as does an end past MaxDictdTextBytes.
    if (offset < file_->position || offset + length > MaxDictdTextBytes)
        return false;
    while (file_->position < offset && !file_->ended)
        file_->take(nullptr, static_cast<std::size_t>(offset - file_->position));
    // The text ended before reaching offset.
    if (file_->position != offset)
        return false;
    out.resize(length);
    const std::size_t got = file_->take(out.data(), length);
    // A short read leaves out empty and returns false, so a partial entry is never used.
    if (got < length) {
        out.clear();
        return false;
    }
    return true;
}

std::vector<DictdIndexLine> readableEntries(std::vector<DictdIndexLine> index,
                                            const std::function<void(const DictdIndexLine&, const std::string&)>& refuse)
{
    // An entry may be indexed under several forms; it counts once.
    std::stable_sort(index.begin(), index.end(), [](const auto& a, const auto& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.length < b.length;
    });
    index.erase(std::unique(index.begin(), index.end(),
                            [](const auto& a, const auto& b) { return a.offset == b.offset && a.length == b.length; }),
                index.end());
    std::vector<DictdIndexLine> kept;
    std::uint64_t end = 0;
    for (DictdIndexLine& line : index) {
        if (line.length > MaxDictdEntryBytes)
            refuse(line, "groter dan 64 KiB");
        else if (line.offset > MaxDictdTextBytes || line.length > MaxDictdTextBytes - line.offset)
            refuse(line, "voorbij 64 MiB tekst");
        else if (line.offset < end)
            refuse(line, "overlapt een andere");
        else {
            end = line.offset + line.length;
            kept.push_back(std::move(line));
        }
    }
    return kept;
}

} // namespace kv::setup
